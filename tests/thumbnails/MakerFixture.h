#pragma once
// What the thumbnail tests start from: a private program home, a scratch
// folder, and the maker reading pictures with the built-in decoders only.

#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/ProfileFile.h"
#include "thumbnails/KvThumbnail.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

class MakerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ProfileFile ini(home.file("kivo.ini"));
    examine.PlugIn()->AutoSusie = false;
    examine.ReadSettings(ini);
    maker.Examine = &examine;
  }

  TestSupport::TempHome home;
  QTemporaryDir dir;
  TKvExamine examine;
  TKvThumbnail maker;
};
