#pragma once

// Keys that work alike in every window of the program.

class QWidget;

namespace vindera {

// Return and Enter press the window's focused push or tool button, as Space does, also
// where Enter in a field moves on instead and no button is the default. Covers the buttons
// the window holds when called.
void PressButtonsOnReturn(QWidget* window);

} // namespace vindera
