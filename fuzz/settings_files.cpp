// The settings files, each read as the module reads it: "zantoMapConv.cfg" into the batch
// converter's options and queue, "zantoMapSingleConv.cfg" into a conversion job (each job
// probes the source it names), "zantoMapExt.cfg" (the remembered
// place of the host's extension configuration) and the host's extension configuration
// itself ("Extensions N") into the image-loader list, "zantoMap_Proxy.cfg" into the proxy
// image's defaults; each written again where the module writes it. The input's first byte picks the
// file and whether its records (raw or a block program, FuzzSupport.h) get the file
// header of the simulated host's file IO; the rest makes the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "FuzzHost.h"
#include "FuzzSupport.h"
#include "conversion/ConversionTask.h"
#include "conversion/PluginList.h"
#include "conversion/zantoMapConverter.h"
#include "framework/File.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/Monitor.h"
#include "framework/SaveState.h"
#include "mapping/Proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zmfuzz::HostEnvironment& env = zmfuzz::hostEnvironment();
  zmfuzz::ByteSource in(data, size);
  const std::uint8_t kind = in.byte();
  const std::vector<std::uint8_t> records = zmfuzz::recordsOf(in);
  const std::vector<std::uint8_t> bytes = (kind & 0x80) ? records : simhost::fileBytes(records);
  const std::string extensions = "Extensions " + std::to_string(hkit::LightWave::majorVersion());
  std::error_code ignored;
  for (const char* name : {zantoMapConverter::kSettingsFile, "zantoMapExt.cfg", extensions.c_str(), Proxy::kSettingsFile,
                           zantoMapConverter::kQueueFile})
    std::filesystem::remove(env.settings + name, ignored);
  try {
    switch (kind % 5) {
      case 0: {
        zmfuzz::writeInput("settings/" + std::string(zantoMapConverter::kSettingsFile), bytes.data(), bytes.size());
        hkit::Monitor monitor("zantoMap");
        ConversionTask job(&monitor);
        {
          hkit::File settings(zantoMapConverter::kSettingsFile, hkit::File::Read, hostapi::kTextIO);
          if (settings.isOpen()) settings.Load(job);
        }
        hkit::File out(zantoMapConverter::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
        if (out.isOpen()) {
          hkit::SaveState state(out.getSaveState());
          job.SaveSettings(state);
        }
        break;
      }
      case 1: {
        zmfuzz::writeInput("settings/zantoMapExt.cfg", bytes.data(), bytes.size());
        PluginList list("ImageLoader");
        list.CreateList();
        break;
      }
      case 3: {
        zmfuzz::writeInput("settings/" + std::string(Proxy::kSettingsFile), bytes.data(), bytes.size());
        Proxy proxy(nullptr);
        proxy.LoadDefaults(Proxy::kSettingsFile);
        proxy.SaveDefaults(Proxy::kSettingsFile);
        break;
      }
      case 4: {
        zmfuzz::writeInput("settings/" + std::string(zantoMapConverter::kQueueFile), bytes.data(), bytes.size());
        hkit::Monitor monitor("zantoMap");
        ConverterSettings settings;
        {
          hkit::File in(zantoMapConverter::kQueueFile, hkit::File::Read, hostapi::kTextIO);
          if (in.isOpen()) LoadConverterSettings(hkit::LoadState(in.getLoadState()), &monitor, settings);
        }
        hkit::File out(zantoMapConverter::kQueueFile, hkit::File::Write, hostapi::kTextIO);
        if (out.isOpen()) SaveConverterSettings(hkit::SaveState(out.getSaveState()), settings);
        break;
      }
      default: {
        zmfuzz::writeInput("settings/" + extensions, bytes.data(), bytes.size());
        PluginList list("ImageLoader");
        list.CreateList();
        break;
      }
    }
  } catch (const std::exception&) {
    // Reported by the adaptors, as every failure of an interface-thread operation.
  }
  env.forget();
  return 0;
}
