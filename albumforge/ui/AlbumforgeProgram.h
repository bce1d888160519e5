#pragma once
// Albumforge as a program: its start-up, the two windows and the message loop. The program, the
// window tests and the window benchmark all start through here, so that they run the same start.
#include <QTranslator>
#include <memory>
#include <string>

#include "albumforge/ui/Main.h"
#include "albumforge/ui/View.h"

namespace albumforge {

// The start, once a process, after the application object is made, in this order: the application
// title, Qt's own texts, numbers, sizes and dates in Russian, no Qt settings file, the platform
// library's messages from the Russian catalogues, the message boxes' caption, the picture formats
// with "gif". Qt's texts stay Russian while the returned catalogue lives (null when Qt has none):
// keep it as long as the application.
std::unique_ptr<QTranslator> StartAlbumforge();

// The two windows as the program makes them: the main window with the first argument (MainForm),
// then the viewer over it, hidden (ViewForm). The viewer goes first when they are destroyed.
struct ProgramWindows {
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TViewForm> View;
};
ProgramWindows MakeWindows(const std::string& firstArgument);

// The program: the application, the start, Qt's message boxes, the windows, the message loop until
// the main window has closed. Returns the loop's exit code.
int RunAlbumforge(int argc, char** argv);

}  // namespace albumforge
