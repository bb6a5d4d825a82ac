// A placement over the simulated host: one Texture under a channel group of its own.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "framework/ChannelGroup.h"
#include "framework/LightWave.h"
#include "mapping/Texture.h"
#include "mapping/TextureProjection.h"
#include "simhost/Envelopes.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Meshes.h"
#include "simhost/Scene.h"

class Placement : public ::testing::Test {
 protected:
  // The lookup has to be in place before the group and the texture are made, because their
  // constructors reach the host through it.
  void SetUp() override {
    host.setSystemID(simhost::Host::kLayout);
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    parent = std::make_unique<hkit::ChannelGroup>("zantoMap", nullptr);
    texture = std::make_unique<Texture>(nullptr, *parent, "zantoMap");
  }
  // The texture was built on a reference to the parent group, so it has to go first.
  void TearDown() override {
    texture.reset();
    parent.reset();
  }
  simhost::Scene& scene() { return host.service<simhost::Scene>(); }
  simhost::Envelopes& env() { return host.service<simhost::Envelopes>(); }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }
  simhost::Meshes& meshes() { return host.service<simhost::Meshes>(); }

  // Sets a vector parameter's value (as the panel would) and re-times the placement.
  void place(hkit::VParm& parm, double x, double y, double z) { parm.SetValue(hkit::Vector3<double>(x, y, z)); }
  TextureProjection& projection() { return *texture->getProjection(); }
  // NewTime follows SetProjection so that the newly chosen projection is the one evaluated; the
  // other way round it would not be timed here.
  void use(Texture::TxType type, double time = 0.0) {
    texture->SetProjection(type);
    texture->NewTime(time);
  }

  // Declared first and so destroyed last, after both owners below.
  simhost::Host host;
  std::unique_ptr<hkit::ChannelGroup> parent;
  std::unique_ptr<Texture> texture;
};
