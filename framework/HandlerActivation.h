// What every handler activation does once the version is accepted: the instance, item
// and render records the host passes are filled with T's callbacks. The item record is
// left as the host set it in the modeller.
#pragma once
#include "framework/InstanceAdaptor.h"
#include "framework/ItemAdaptor.h"
#include "framework/LightWave.h"
#include "framework/RenderAdaptor.h"

namespace hkit {

template <class T, class Record>
void fillHandlerFuncs(Record* record) {
  if (record->instance) InstanceAdaptor<T>::Fill(record->instance);
  if (record->items && !LightWave::isModeler()) ItemAdaptor<T>::Fill(record->items);
  if (record->render) RenderAdaptor<T>::Fill(record->render);
}

}  // namespace hkit
