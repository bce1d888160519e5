#pragma once
// KWOX2 as a program: the modules' start-up and shutdown around the window and its message loop.
namespace fontconv {

// Start-up in this order: the five Palm Desktop bindings, the translation, the locale list, the
// fixed language list. StopModules undoes them in the reverse order.
void StartModules();
void StopModules();

// The program: modules, application, the main window with the first argument, the message loop
// until the window has closed, shutdown. Returns the loop's exit code.
int RunFontConverter(int argc, char** argv);

}  // namespace fontconv
