#pragma once
// The program's error box, handed to the runtime for the errors it shows the user.

namespace varkon {

// Shows the message in the desktop's error dialog (zenity, run as a subprocess) titled
// with the program name, then prints "[ERROR] <message>" and a line break to stdout.
// Usable from any thread. The dialog is closed when the user quits the program (closing
// the main window while a box is open quits), so an open box never keeps the program from
// ending, and it never outlives the program.
// Without zenity the SDL message box of the UI shows the message.
void show_error_box(const char* message);

}  // namespace varkon
