#pragma once
// Shared helpers of the library tests: a fixed clock, recorded messages, documents to and from
// bytes, and small configurations built in the library's model.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kestro/model/dov_device.h"
#include "kestro/template/library_doc.h"
#include "kestro/template/library_host.h"

namespace kestro::librarytest {

// Messages the library showed since the last Reset (a plain function records them).
std::vector<std::string>& Messages();

// Every test starts from the library's default settings with the fixture clock (2024-05-06
// 07:08:09), no host string table and a message box that records; the library's model host is
// installed with the test's document as the scope.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CKVFLibraryDoc doc_;
  std::unique_ptr<LibraryHost> host_;
};

std::vector<uint8_t> LibraryFixture(const std::string& name);
std::vector<uint8_t> Write(CKVFLibraryDoc& doc, int* result = nullptr);
// Reads bytes into the document; the result code.
int Read(CKVFLibraryDoc& doc, const std::vector<uint8_t>& bytes);
// A group named `name` with `panels` panels named name + "1", name + "2", ...
CDovDevice* MakeGroup(const std::string& name, int panels);
std::vector<std::string> PanelNames(const CDovDevice& group);
std::vector<std::string> GroupNames(const std::vector<CDovDevice*>& groups);
// Reads a file with the editor's reader for a grey model of format 0x20001 (the library's host
// must not be installed): "group:panel,panel" for every group in file order; empty when the file
// does not read.
std::vector<std::string> ReadWithEditor(const std::vector<uint8_t>& bytes);

}  // namespace kestro::librarytest
