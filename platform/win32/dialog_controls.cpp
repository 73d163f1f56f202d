// Control messages on the dialog model: text, buttons (BM_), combo boxes
// (CB_), trackbars (TBM_) and tab controls (TCM_). Setting state by message
// sends no notification, as with the real controls; the view follows the model.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/ui_internal.h"

namespace win32::ui {
namespace {

// Answers messages sent to a control by reading or changing its Control model. controlMessage
// handles the text messages itself for every kind of control, then passes the rest on by kind.
// State is changed first and notifyView called last, so the view is told about a finished model.
// Combo boxes and tab controls share the items list and curSel, where -1 means no selection;
// inserting or deleting shifts curSel so that it stays on the same item. BM_CLICK and
// TCM_SETCURFOCUS go through the user actions instead of setting state directly.
bool validIndex(const Control* c, WPARAM index)
{
    // The signed comparison turns an index of -1, passed as a huge WPARAM, into an invalid one. In
    // an empty list no index is valid.
    return (INT_PTR)index >= 0 && (INT_PTR)index < (INT_PTR)c->items.size();
}

// Case-insensitive search after `start`, wrapping round, as the list box does.
LRESULT findItem(const Control* c, WPARAM start, const char* text, bool exact)
{
    if (!text || c->items.empty())
        return CB_ERR;
    int n = (int)c->items.size();
    // A start of -1, or one outside the list, begins the search at item 0.
    int from = validIndex(c, start) ? (int)start + 1 : 0;
    size_t len = strlen(text);
    for (int k = 0; k < n; ++k) {
        // With 4 items and start 2 the order is 3, 0, 1, 2: the start item is tried last, so it
        // can be found again when nothing else matches.
        int i = (from + k) % n;
        const std::string& item = c->items[(size_t)i].text;
        // The inexact search compares only the first len characters, so "ab" finds "Abc".
        if (exact ? strcasecmp(item.c_str(), text) == 0 : strncasecmp(item.c_str(), text, len) == 0)
            return i;
    }
    return CB_ERR;
}

LRESULT comboMessage(Control* c, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& items = c->items;
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const char* text = lParam ? (const char*)lParam : "";
        size_t at = items.size();
        if (message == CB_INSERTSTRING) {
            // Inserting at -1 appends, even in a sorted combo box; only CB_ADDSTRING looks at
            // CBS_SORT. An index equal to the item count is accepted and appends too.
            if ((INT_PTR)wParam != -1) {
                if ((size_t)wParam > items.size())
                    return CB_ERR;
                at = (size_t)wParam;
            }
        } else if (c->style & CBS_SORT) {
            at = 0;
            // Passing over equal texts puts a new item after its equals: "b" added to "a", "B",
            // "c" lands at 2.
            while (at < items.size() && strcasecmp(items[at].text.c_str(), text) <= 0)
                ++at;
        }
        items.insert(items.begin() + (ptrdiff_t)at, ComboItem{text, 0});
        // Items from the insertion point on have moved down by one: with item 2 selected, an
        // insert at 1 makes it 3. A curSel of -1 is below every position and stays put.
        if (c->curSel >= (int)at)
            ++c->curSel;
        notifyView(c);
        return (LRESULT)at;
    }
    case CB_DELETESTRING:
        if (!validIndex(c, wParam))
            return CB_ERR;
        items.erase(items.begin() + (ptrdiff_t)wParam);
        // Deleting the selected item leaves nothing selected; no neighbour takes its place.
        if (c->curSel == (int)wParam)
            c->curSel = -1;
        else if (c->curSel > (int)wParam)
            --c->curSel;
        notifyView(c);
        return (LRESULT)items.size();
    case CB_RESETCONTENT:
        items.clear();
        c->curSel = -1;
        notifyView(c);
        return 0;
    case CB_GETCOUNT: return (LRESULT)items.size();
    case CB_GETCURSEL: return c->curSel;
    case CB_SETCURSEL:
        // An invalid index, -1 included, clears the selection and answers CB_ERR although the
        // change was made.
        c->curSel = validIndex(c, wParam) ? (int)wParam : -1;
        notifyView(c);
        return c->curSel < 0 ? CB_ERR : c->curSel;
    case CB_GETLBTEXT:
        if (!validIndex(c, wParam) || !lParam)
            return CB_ERR;
        strcpy((char*)lParam, items[(size_t)wParam].text.c_str()); // the caller sizes it with CB_GETLBTEXTLEN
        return (LRESULT)items[(size_t)wParam].text.size();
    case CB_GETLBTEXTLEN: return validIndex(c, wParam) ? (LRESULT)items[(size_t)wParam].text.size() : CB_ERR;
    case CB_GETITEMDATA: return validIndex(c, wParam) ? items[(size_t)wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!validIndex(c, wParam))
            return CB_ERR;
        items[(size_t)wParam].data = lParam;
        return TRUE;
    case CB_FINDSTRING: return findItem(c, wParam, (const char*)lParam, false);
    case CB_FINDSTRINGEXACT: return findItem(c, wParam, (const char*)lParam, true);
    case CB_SELECTSTRING: {
        LRESULT i = findItem(c, wParam, (const char*)lParam, false);
        // A failed search leaves the selection as it was.
        if (i != CB_ERR) {
            c->curSel = (int)i;
            notifyView(c);
        }
        return i;
    }
    default: return 0;
    }
}

LRESULT trackbarMessage(Control* c, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A new range pulls the position into it and, until the page size has
    // been set, makes the page a fifth of the range (at least 1).
    auto rangeChanged = [c] {
        // std::clamp needs its lower bound not above the upper one. When the minimum is set before
        // the maximum, the range can be inverted for a while; the position then sits at rangeMin.
        c->pos = std::clamp(c->pos, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
        if (!c->pageSizeSet)
            c->pageSize = std::max((int)(((long long)c->rangeMax - c->rangeMin) / 5), 1);
        notifyView(c);
    };
    LRESULT old;
    switch (message) {
    case TBM_GETPOS: return c->pos;
    case TBM_GETRANGEMIN: return c->rangeMin;
    case TBM_GETRANGEMAX: return c->rangeMax;
    case TBM_SETPOS:
        c->pos = std::clamp((int)lParam, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
        notifyView(c);
        return 0;
    case TBM_SETRANGE:
        // The SHORT casts keep the sign of each packed half: a low word of 0xFFF6 is a minimum of
        // -10.
        c->rangeMin = (SHORT)LOWORD(lParam);
        c->rangeMax = (SHORT)HIWORD(lParam);
        rangeChanged();
        return 0;
    case TBM_SETRANGEMIN:
        c->rangeMin = (int)lParam;
        rangeChanged();
        return 0;
    case TBM_SETRANGEMAX:
        c->rangeMax = (int)lParam;
        rangeChanged();
        return 0;
    case TBM_SETTICFREQ:
        // The GTK view steps from rangeMin to rangeMax by ticFreq, so a step of 0 would never
        // finish.
        c->ticFreq = std::max((int)wParam, 1);
        notifyView(c);
        return 0;
    case TBM_SETPAGESIZE:
        old = c->pageSize;
        c->pageSize = (int)lParam;
        // From here on, range changes leave the page size alone.
        c->pageSizeSet = true;
        notifyView(c);
        return old;
    case TBM_GETPAGESIZE: return c->pageSize;
    case TBM_SETLINESIZE:
        old = c->lineSize;
        c->lineSize = (int)lParam;
        notifyView(c);
        return old;
    case TBM_GETLINESIZE: return c->lineSize;
    default: return 0;
    }
}

LRESULT tabMessage(Control* c, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& tabs = c->items;
    switch (message) {
    case TCM_INSERTITEMA: {
        auto* item = (const TCITEMA*)lParam;
        if (!item || (INT_PTR)wParam < 0)
            return -1;
        // An index past the end appends: 9 with 3 tabs becomes 3.
        size_t at = std::min((size_t)wParam, tabs.size());
        // The text and lParam of the item are read only when their mask bits are set.
        tabs.insert(tabs.begin() + (ptrdiff_t)at,
                    ComboItem{(item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "",
                              (item->mask & TCIF_PARAM) ? item->lParam : 0});
        // With no tab selected, the first tab becomes the selected one; otherwise the selection
        // follows its tab when the new one goes in at or before it.
        if (c->curSel < 0)
            c->curSel = 0;
        else if ((int)at <= c->curSel)
            ++c->curSel;
        notifyView(c);
        return (LRESULT)at;
    }
    case TCM_GETITEMCOUNT: return (LRESULT)tabs.size();
    case TCM_DELETEALLITEMS:
        tabs.clear();
        c->curSel = -1;
        notifyView(c);
        return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return c->curSel;
    case TCM_SETCURSEL: {
        // Unlike CB_SETCURSEL, a bad index changes nothing here.
        if (!validIndex(c, wParam))
            return -1;
        int old = c->curSel;
        c->curSel = (int)wParam;
        notifyView(c);
        return old;
    }
    case TCM_SETCURFOCUS:
        // Without TCS_BUTTONS the focus is the selection, and moving it notifies.
        if (validIndex(c, wParam))
            userSelectTab(c, (int)wParam);
        return 0;
    default: return 0;
    }
}

} // namespace

// Changes this control alone; other radio buttons in the group keep their ticks.
void setCheck(Control* c, UINT check)
{
    c->check = check;
    // Tab reaches a group of radio buttons at its ticked one: the tab stop goes with the tick.
    if (c->kind == ControlKind::RadioButton)
        c->style = check ? (c->style | WS_TABSTOP) : (c->style & ~WS_TABSTOP);
    notifyView(c);
}

LRESULT copyWindowText(const std::string& text, WPARAM size, LPARAM buffer)
{
    // The size includes the terminator, so 0 leaves no room even for that, and size - 1 below
    // would wrap round.
    if (size == 0 || !buffer)
        return 0;
    // Longer text is cut: "Hello" with size 4 is stored as "Hel" and 3 is returned.
    size_t n = std::min(text.size(), (size_t)size - 1);
    memcpy((char*)buffer, text.data(), n);
    ((char*)buffer)[n] = 0;
    return (LRESULT)n;
}

LRESULT controlMessage(Control* c, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETTEXT: return copyWindowText(c->text, wParam, lParam);
    // The terminator is not counted, so WM_GETTEXT needs a size one larger to fetch the whole
    // text.
    case WM_GETTEXTLENGTH: return (LRESULT)c->text.size();
    case WM_SETTEXT:
        c->text = lParam ? (const char*)lParam : "";
        notifyView(c);
        return TRUE;
    default: break;
    }
    switch (c->kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::PushButton:
        if (message == BM_GETCHECK)
            return c->kind == ControlKind::PushButton ? BST_UNCHECKED : c->check;
        if (message == BM_SETCHECK && c->kind != ControlKind::PushButton) {
            // Values above BST_INDETERMINATE count as ticked.
            setCheck(c, (UINT)wParam <= BST_INDETERMINATE ? (UINT)wParam : BST_CHECKED);
            return 0;
        }
        // Nothing uses c after userClick; the GTK host likewise looks its control up again by
        // handle after that call.
        if (message == BM_CLICK)
            userClick(c);
        return 0;
    case ControlKind::ComboBox: return comboMessage(c, message, wParam, lParam);
    case ControlKind::Trackbar: return trackbarMessage(c, message, wParam, lParam);
    case ControlKind::TabControl: return tabMessage(c, message, wParam, lParam);
    default: return 0;
    }
}

} // namespace win32::ui
