// The Layout tools' records of the module's registration unit: the browser first of the
// unit, the converter last (see hkit::ServerUnit).
#include "conversion/zantoMapBrowser.h"
#include "conversion/zantoMapConverter.h"
#include "framework/LWServer.h"
#include "framework/LayoutNonModalGenericAdaptor.h"
#include "hostapi/handlers.h"

namespace {

ServerTagInfo genTags[] = {
    {"zantoMap Browser", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Image Browser", 0x40000}, {nullptr, 0}};
ServerTagInfo conTags[] = {
    {"zantoMap Converter", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Image Converter", 0x40000}, {nullptr, 0}};

struct registerTools {
  registerTools() {
    using hkit::LWServer;
    using hkit::ServerUnit;
    LWServer::AddPlugin(ServerUnit::RegistrationBrowser, hostapi::kLayoutGenericClass, "zantoMap_Browser",
                        &hkit::LayoutNonModalGenericAdaptor<zantoMapBrowser>::Activate, genTags);
    LWServer::AddPlugin(ServerUnit::RegistrationConverter, hostapi::kLayoutGenericClass, "zantoMap_Converter",
                        &hkit::LayoutNonModalGenericAdaptor<zantoMapConverter>::Activate, conTags);
  }
} registerToolsAtLoad;

}  // namespace
