#pragma once

namespace palm {

// Set at start-up when the Palm Desktop install library loaded; cleared by the main window
// when the desktop lists no HotSync user.
extern bool PalmDesktopPresent;

}  // namespace palm
