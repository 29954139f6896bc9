// The connection-error dialog on the smallest screen the editor supports (1024 x 768): a port the
// user may not open, under a long device path. The window fits the screen, and its rows, each within
// the list's width, hold the whole path and the whole reason.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/listbox.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/transfer_dlg.h"
#include "support/test_support.h"
#define KESTRO_TEST_SCREEN "1024x768x24"
#include "support/wx_test_environment.h"
// Last: the X headers it brings define names (None, Status, ...) the headers above use.
#include "support/x_input.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::app {
namespace {

// While it lives, this thread is held to the files' permissions even when it runs as root: the
// capabilities that pass over them are out of its effective set (they stay permitted, and come back).
class FilePermissionsHold {
 public:
  FilePermissionsHold() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
    held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = ::syscall(SYS_capset, &header_, held) == 0;
  }
  ~FilePermissionsHold() {
    if (ok_) ::syscall(SYS_capset, &header_, saved_);
  }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

TEST(ConnectErrorDialogOnASmallScreen, APortThatMayNotBeOpenedUnderALongPathFitsTheScreen) {
  NEED_DISPLAY();
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(wxDisplay(0u).GetGeometry().GetSize(), wxSize(1024, 768));
  // A device under a path of 177 characters that nobody may open.
  test::TempDir dir;
  std::string path = dir.path() + "/serial/by-id/";
  path += std::string(177 - path.size() - 6, 'x') + "-port0";
  ASSERT_EQ(path.size(), 177u);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::WriteFileBytes(path, {});
  std::filesystem::permissions(path, std::filesystem::perms::none);
  const std::string reason = "permission denied: join the group that owns the port (e.g. dialout) and log in again";

  FilePermissionsHold hold;
  ASSERT_TRUE(hold.ok());
  CConnectErrorDlg dlg(nullptr, {1}, {path});
  auto* list = static_cast<wxListBox*>(dlg.FindWindow(1127));
  auto* details = static_cast<wxButton*>(dlg.FindWindow(1126));
  ASSERT_TRUE(list && details);
  dlg.Show();
  std::string id;
  ASSERT_TRUE(test::PumpUntil([&]() { return !(id = test::XWindowId(&dlg)).empty() && test::XWindowSize(id).y > 0; }))
      << "the dialog's window is not on the screen";
  // The pointer opens the details.
  ASSERT_TRUE(test::ClickOn(details, [&]() { return details->GetLabel() == "No Details"; }));
  const int listBottom = list->GetPosition().y + list->GetSize().y;
  ASSERT_TRUE(test::PumpUntil([&]() { return test::XWindowSize(id).y >= listBottom; })) << "the details do not show";
  const wxSize window = test::XWindowSize(id);
  EXPECT_LE(window.x, 1024) << "the window is wider than the screen";
  EXPECT_LE(window.y, 768) << "the window is higher than the screen";
  // Every row within the list's width; the rows, joined, the whole line.
  const int room = list->GetClientSize().x;
  EXPECT_LE(list->GetPosition().x + list->GetSize().x, window.x);
  std::string joined;
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    const wxString row = list->GetString(i);
    EXPECT_LE(list->GetTextExtent(row).x + 8, room) << row << ": " << list->GetTextExtent(row).x
                                                    << " pixels in a list of " << room;
    joined += row.utf8_string();
  }
  // A row broken at a blank lost the blank, one broken inside a word did not: compared without blanks.
  const auto squeezed = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
  };
  EXPECT_NE(squeezed(joined).find(squeezed("COM1 (" + path + "): access denied (in use by other application?) - " +
                                           reason)),
            std::string::npos)
      << joined;
  // The hint under the list, each of its lines within the window.
  wxWindow* hint = dlg.FindWindow(1128);
  ASSERT_TRUE(hint);
  for (const wxString& line : wxSplit(hint->GetLabel(), '\n', '\0'))
    EXPECT_LE(hint->GetPosition().x + hint->GetTextExtent(line).x, window.x) << line;
}

}  // namespace
}  // namespace kestro::app
