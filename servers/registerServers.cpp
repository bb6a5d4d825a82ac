// The shader's and the texture layer's records of the module's registration unit, each
// handler before its interface (the Layout tools of the unit register on either side,
// see hkit::ServerUnit).
#include "framework/LWServer.h"
#include "framework/ShaderAdaptor.h"
#include "framework/TextureAdaptor.h"
#include "framework/XPanelAdaptor.h"
#include "hostapi/handlers.h"
#include "servers/zantoMapShader.h"
#include "servers/zantoMapTexture.h"

namespace {

// The null entry closes each of the two tables: AddPlugin gets a bare pointer and no count. Both
// tables stand above registerServersAtLoad in this unit, so they are initialised before its
// constructor hands them out.
ServerTagInfo texTags[] = {
    {"zantoMap", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Texture", 0x40000}, {nullptr, 0}};
ServerTagInfo shaTags[] = {
    {"zantoMap", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Shader", 0x40000}, {nullptr, 0}};

// The constructor does the registering, and the one static object below runs it while the module
// is being loaded, so no call from elsewhere is needed.
struct registerServers {
  registerServers() {
    using hkit::LWServer;
    using hkit::ServerUnit;
    LWServer::AddPlugin(ServerUnit::Registration, hostapi::kShaderHandlerClass, "zantoMapPro",
                        &hkit::ShaderAdaptor<zantoMapShader, hostapi::kShaderHandlerVersion,
                                             hostapi::kShaderHandlerVersion>::Activate,
                        shaTags);
    // The interface record repeats the handler's server name and tag table; the class string is
    // what tells the two apart. A renamed server needs the same name in both of its records.
    LWServer::AddPlugin(ServerUnit::Registration, hostapi::kShaderInterfaceClass, "zantoMapPro",
                        &hkit::XPanelAdaptor<zantoMapShader>::Interface, shaTags);
    LWServer::AddPlugin(ServerUnit::Registration, hostapi::kTextureHandlerClass, "zantoMapPro",
                        &hkit::TextureAdaptor<zantoMapTexture, hostapi::kTextureHandlerVersion,
                                              hostapi::kTextureHandlerVersion>::Activate,
                        texTags);
    LWServer::AddPlugin(ServerUnit::Registration, hostapi::kTextureInterfaceClass, "zantoMapPro",
                        &hkit::XPanelAdaptor<zantoMapTexture>::Interface, texTags);
  }
} registerServersAtLoad;

}  // namespace
