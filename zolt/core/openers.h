// How every dialog of the program is opened: an opener makes a view of its dialog
// (CreateView in views/views.h; no template gives no view), binds what it needs,
// and runs it through here.
#pragma once
#include <windows.h>

#include "views/views.h"

// Modal run: the dialog's result; 0 without a view. A run that fails says
// "Unable to display view" and gives 0.
INT_PTR OpenDialogView(View *view);
// Modeless run: 1 once the view's window exists, else 0 (with the same box when
// the view could not be shown).
int OpenModelessDialogView(View *view);
// The box that a failed run shows; openers that run views their own way use it.
void ShowViewFailure();
