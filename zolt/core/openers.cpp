/*
 * Runs a prepared view modally or modelessly, turning a missing view into 0 and a failed run into
 * the shared error box plus 0.
 */
#include "core/core.h"
#include "views/views.h"

void ShowViewFailure()
{
    MessageBoxA(nullptr, "Unable to display view", "System Error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
}

INT_PTR OpenDialogView(View *view)
{
    if (!view)
        return 0;
    INT_PTR result = RunViewModal(view);
    if (result == -1) {
        ShowViewFailure();
        return 0;
    }
    return result;
}

int OpenModelessDialogView(View *view)
{
    if (!view)
        return 0;
    if (!RunViewModeless(view)) {
        ShowViewFailure();
        return 0;
    }
    return 1;
}
