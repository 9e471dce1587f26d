#pragma once

// Installs the windowed answers of the prompt seam (foundation/Prompt.h):
// message boxes through Dialogs (so scripted tests answer them too), the input box, the save
// dialog, the clipboard and the hourglass. The program installs them at start;
// window tests install them in their set-up.
void installWidgetPrompt();
