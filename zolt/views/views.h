// The dialog layer: views made from dialog templates, run modal or modeless or
// docked at the top of a window, with controls bound to program variables; a small
// message popup; helpers for list boxes with tab stops and multiple selection.
// Plain Win32 underneath: a view's procedure is an ordinary dialog procedure, and
// whatever it does not handle gets the system's default dialog handling.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct View;

// A view of dialog resource `dialog` owned by `owner`, or nullptr when the template
// does not exist. `purpose` reaches the procedure as WM_INITDIALOG's lParam.
View *CreateView(HWND owner, int dialog, DLGPROC procedure, HINSTANCE instance, LPARAM purpose = 0);
// Forgets a view that was never run.
void DestroyView(View *view);

// Bindings: the values move into the controls before the procedure sees
// WM_INITDIALOG, and out of them only when the OK button closes the view. While
// the procedure handles OK the variables still hold what they held, so it checks
// the controls themselves and may refuse OK by staying open; a refused OK followed
// by Cancel changes nothing. An edit field takes at most `room` characters;
// `allowed` (may be null) lists the characters the user may type.
void BindEdit(View *view, int control, std::string *text, int room, const char *allowed = nullptr);
void BindCheck(View *view, int control, int *value);
// Radio buttons first..last; the value is the index of the checked one (0 based).
void BindRadio(View *view, int first, int last, int *value);

// Runs the view modally: the dialog's result, or -1 when it could not be shown.
// The view is gone afterwards.
INT_PTR RunViewModal(View *view);
// Shows the view modeless: its window, or nullptr. The view goes with its window.
HWND RunViewModeless(View *view);

// Offers a message to the open modeless and docked views for their keyboard
// handling (Tab, Enter, Esc, mnemonics): true when one of them took it. Every
// message loop calls it before translating and dispatching.
bool OfferToModelessViews(MSG *msg);

// Moves the bound values by hand (the view's own dialog window).
void LoadViewValues(HWND dialog);
void SaveViewValues(HWND dialog);

// Docks a view as a child along the top edge of `frame`, as wide as its client
// area; one docked view per frame. nullptr when the template is missing.
HWND DockView(HWND frame, int dialog, DLGPROC procedure, HINSTANCE instance);
void UndockView(HWND frame);          // destroys the docked view
HWND DockedView(HWND frame);
int DockedViewHeight(HWND frame);     // 0 when nothing is docked
void FitDockedView(HWND frame);       // after the frame changed its size

// A small borderless popup with a line of text at a screen position, shown without
// taking the focus; RemovePopup takes it away.
HWND ShowPopup(HWND owner, const char *text, HFONT font, int x, int y);
void RemovePopup(HWND popup);

// List boxes (styles LBS_USETABSTOPS, LBS_SORT, LBS_MULTIPLESEL or LBS_EXTENDEDSEL
// come from the template).
void SetListTabStops(HWND list, const std::vector<int> &stops);   // dialog units
int AddListLine(HWND list, const char *text);                     // index, or -1
std::string ListLine(HWND list, int index);
std::vector<int> SelectedListLines(HWND list);                    // single or multiple selection
void SelectListLine(HWND list, int index, bool selected);
