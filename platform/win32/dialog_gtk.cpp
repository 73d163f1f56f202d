// The GTK 3 dialog host: each template becomes a GtkWindow holding a GtkLayout
// with one widget per control, placed in dialog units converted with the
// metrics of the font the widgets draw with, and the window placed inside its
// monitor's work area. Widgets mirror the model; their signals, and the
// navigation keys, become the model's user actions. Message boxes owned by a
// dialog are GTK message dialogs.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/icons.h"
#include "platform/win32/ui_internal.h"

namespace win32 {
namespace {

using namespace ui;

struct DialogView {
    GtkWidget* window = nullptr;
    // A layout, not a GtkFixed: a dialog is as large as its template says,
    // whatever its children would like (a wrapping label asks for the height
    // it needs one word per line).
    GtkWidget* area = nullptr;
    double unitX = 1.5, unitY = 1.75; // pixels per dialog unit
};

// Signals fired by our own model-to-view updates must not come back as user actions.
int updating = 0;

struct Updating {
    Updating() { ++updating; }
    ~Updating() { --updating; }
};

bool ensureGtk()
{
    static int state = 0;
    if (state == 0) {
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        if (state > 0) {
            // Template rectangles are tight; trim the theme's padding so controls keep them.
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css,
                                            "button { padding: 2px 6px; min-height: 0; }"
                                            "combobox button { padding-top: 1px; padding-bottom: 1px; }"
                                            "scale { padding: 2px; min-height: 0; }",
                                            -1, nullptr);
            gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            g_object_unref(css);
            // Dialogs and message boxes show the program's icon.
            GList* pixbufs = nullptr;
            for (const win32::IconImage& image : win32::IconImagesOf(win32::DefaultModuleIcon())) {
                GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
                pixbufs = g_list_append(pixbufs, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                                           image.width, image.height, image.width * 4));
                g_bytes_unref(bytes);
            }
            gtk_window_set_default_icon_list(pixbufs);
            g_list_free_full(pixbufs, g_object_unref);
        }
    }
    return state > 0;
}

// Dialog base units as Windows defines them: the average width of the 52
// letters (rounded) and the line height of the dialog's font.
void dialogUnits(GtkWidget* widget, DialogView* v)
{
    PangoLayout* l = gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    double baseX = (w / 26.0 + 1.0) / 2.0;
    v->unitX = baseX / 4.0;
    v->unitY = h / 8.0;
}

std::string mnemonic(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

Control* controlOf(gpointer data) { return findControl((HWND)data); }

void onClicked(GtkButton*, gpointer data)
{
    if (!updating)
        if (Control* c = controlOf(data))
            userClick(c);
}

void syncView(Control* c);

void onToggled(GtkToggleButton* button, gpointer data)
{
    Control* c = controlOf(data);
    if (updating || !c)
        return;
    if (c->kind == ControlKind::RadioButton && !gtk_toggle_button_get_active(button))
        return;
    userClick(c);
    if ((c = controlOf(data)))
        syncView(c); // a plain (not auto) box keeps its state whatever GTK did
}

void onValueChanged(GtkRange* range, gpointer data)
{
    if (!updating)
        if (Control* c = controlOf(data))
            userSetTrackbarPos(c, (int)std::lround(gtk_range_get_value(range)), false);
}

void onComboChanged(GtkComboBox* combo, gpointer data)
{
    if (!updating)
        if (Control* c = controlOf(data))
            userChooseComboItem(c, gtk_combo_box_get_active(combo));
}

gboolean resyncLater(gpointer data)
{
    if (Control* c = controlOf(data))
        syncView(c);
    return G_SOURCE_REMOVE;
}

void onSwitchPage(GtkNotebook* notebook, GtkWidget*, guint page, gpointer data)
{
    Control* c = controlOf(data);
    if (updating || !c)
        return;
    g_object_set_data(G_OBJECT(notebook), "tw-switching-to", GINT_TO_POINTER((int)page + 1));
    userSelectTab(c, (int)page);
    g_object_set_data(G_OBJECT(notebook), "tw-switching-to", nullptr);
    // What the procedure changed meanwhile (another tab chosen, tabs
    // removed) is shown once this switch is over.
    if ((c = controlOf(data)) && (c->curSel != (int)page || (int)c->items.size() < gtk_notebook_get_n_pages(notebook)))
        g_idle_add(resyncLater, data);
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    if (Dialog* d = findDialog((HWND)data))
        userCancel(d);
    return TRUE; // the host destroys the window when the dialog has ended
}

// The control whose widget is this one or holds it (a combo box focuses its inner button).
Control* controlOfWidget(GtkWidget* w)
{
    for (; w; w = gtk_widget_get_parent(w))
        if (gpointer handle = g_object_get_data(G_OBJECT(w), "tw-control"))
            return controlOf(handle);
    return nullptr;
}

void focusView(Control* c)
{
    if (c && c->view)
        gtk_widget_grab_focus((GtkWidget*)c->view);
}

void onSetFocus(GtkWindow*, GtkWidget* widget, gpointer)
{
    if (Control* c = controlOfWidget(widget))
        userFocus(c);
}

// Tab and the arrow keys move the focus as the dialog manager does, in
// template order; GTK's own order follows the positions on screen.
bool navigationKey(Dialog* d, const GdkEventKey* event)
{
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return false;
    switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        focusView(userTab(d, (mods & GDK_SHIFT_MASK) || event->keyval == GDK_KEY_ISO_Left_Tab));
        return true;
    default: break;
    }
    // Arrows and, on sliders, the paging keys: GTK pages a horizontal scale
    // its own way, so they go to the model too.
    UINT key = 0;
    switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: key = VK_LEFT; break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: key = VK_UP; break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: key = VK_RIGHT; break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: key = VK_DOWN; break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: key = VK_PRIOR; break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: key = VK_NEXT; break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: key = VK_HOME; break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: key = VK_END; break;
    default: return false;
    }
    if (mods || !userKey(d, key))
        return false;
    focusView(d->focus);
    return true;
}

gboolean onKey(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    Dialog* d = findDialog((HWND)data);
    if (!d)
        return FALSE;
    if (navigationKey(d, event))
        return TRUE;
    if (event->keyval == GDK_KEY_Escape) {
        userCancel(d);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        if (!focus || !GTK_IS_BUTTON(focus)) {
            userEnter(d);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* radioCompanion(GtkWidget* radio) { return (GtkWidget*)g_object_get_data(G_OBJECT(radio), "tw-companion"); }

void syncView(Control* c)
{
    auto* w = (GtkWidget*)c->view;
    if (!w)
        return;
    Updating guard;
    gtk_widget_set_sensitive(w, c->enabled);
    gtk_widget_set_visible(w, c->visible);
    switch (c->kind) {
    case ControlKind::PushButton: gtk_button_set_label(GTK_BUTTON(w), mnemonic(c->text).c_str()); break;
    case ControlKind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(w), mnemonic(c->text).c_str());
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(w), c->check == BST_INDETERMINATE);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c->check != BST_UNCHECKED);
        break;
    case ControlKind::RadioButton:
        gtk_button_set_label(GTK_BUTTON(w), mnemonic(c->text).c_str());
        // A radio button is unticked by ticking its hidden companion.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->check ? w : radioCompanion(w)), TRUE);
        break;
    case ControlKind::GroupBox: gtk_frame_set_label(GTK_FRAME(w), textWithoutPrefix(c->text).c_str()); break;
    case ControlKind::Static: gtk_label_set_text_with_mnemonic(GTK_LABEL(w), mnemonic(c->text).c_str()); break;
    case ControlKind::Trackbar: {
        GtkRange* r = GTK_RANGE(w);
        gtk_range_set_range(r, c->rangeMin, std::max(c->rangeMax, c->rangeMin + 1));
        gtk_range_set_increments(r, c->lineSize, c->pageSize);
        gtk_range_set_value(r, c->pos);
        gtk_scale_clear_marks(GTK_SCALE(w));
        if ((c->style & TBS_AUTOTICKS) && !(c->style & TBS_NOTICKS)) {
            GtkPositionType at = (c->style & TBS_VERT) ? GTK_POS_LEFT : GTK_POS_BOTTOM;
            for (int v = c->rangeMin; v <= c->rangeMax; v += c->ticFreq) {
                gtk_scale_add_mark(GTK_SCALE(w), v, at, nullptr);
                if (c->style & TBS_BOTH)
                    gtk_scale_add_mark(GTK_SCALE(w), v, (c->style & TBS_VERT) ? GTK_POS_RIGHT : GTK_POS_TOP, nullptr);
            }
        }
        break;
    }
    case ControlKind::ComboBox: {
        GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(w);
        gtk_combo_box_text_remove_all(combo);
        for (const ComboItem& item : c->items)
            gtk_combo_box_text_append_text(combo, item.text.c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), c->curSel);
        break;
    }
    case ControlKind::TabControl: {
        // The pages only carry the tab labels. Change only what differs: this
        // also runs inside the notebook's own switch-page emission, which goes
        // on to use the page it is switching to.
        GtkNotebook* nb = GTK_NOTEBOOK(w);
        const int switchingTo = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "tw-switching-to")) - 1;
        const int want = (int)c->items.size();
        int have = gtk_notebook_get_n_pages(nb);
        // Pages go only once the switch is over (the switch follows with a resync).
        while (have > want && switchingTo < 0)
            gtk_notebook_remove_page(nb, --have);
        for (int i = 0; i < want; ++i) {
            const char* text = c->items[(size_t)i].text.c_str();
            if (i >= have) {
                GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                gtk_widget_show(page);
                gtk_notebook_append_page(nb, page, gtk_label_new(text));
                continue;
            }
            GtkWidget* page = gtk_notebook_get_nth_page(nb, i);
            const char* shown = gtk_notebook_get_tab_label_text(nb, page);
            if (!shown || strcmp(shown, text) != 0)
                gtk_notebook_set_tab_label_text(nb, page, text);
        }
        if (switchingTo < 0 && c->curSel >= 0 && c->curSel < want && gtk_notebook_get_current_page(nb) != c->curSel)
            gtk_notebook_set_current_page(nb, c->curSel);
        break;
    }
    default: break;
    }
}

GtkWidget* buildWidget(Control* c)
{
    gpointer data = (gpointer)c->handle;
    GtkWidget* w = nullptr;
    switch (c->kind) {
    case ControlKind::PushButton:
        w = gtk_button_new_with_mnemonic(mnemonic(c->text).c_str());
        g_signal_connect(w, "clicked", G_CALLBACK(onClicked), data);
        break;
    case ControlKind::CheckBox:
        w = gtk_check_button_new_with_mnemonic(mnemonic(c->text).c_str());
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), data);
        break;
    case ControlKind::RadioButton: {
        w = gtk_radio_button_new_with_mnemonic(nullptr, mnemonic(c->text).c_str());
        GtkWidget* companion = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(w));
        g_object_ref_sink(companion);
        g_object_set_data_full(G_OBJECT(w), "tw-companion", companion, g_object_unref);
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), data);
        break;
    }
    case ControlKind::GroupBox: w = gtk_frame_new(textWithoutPrefix(c->text).c_str()); break;
    case ControlKind::Static: {
        w = gtk_label_new(nullptr);
        GtkLabel* l = GTK_LABEL(w);
        gtk_label_set_line_wrap(l, TRUE);
        gtk_label_set_max_width_chars(l, 1);
        UINT align = c->style & SS_TYPEMASK;
        gtk_label_set_xalign(l, align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.0f : 0.0f);
        gtk_label_set_justify(l, align == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                 : align == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                     : GTK_JUSTIFY_LEFT);
        gtk_label_set_yalign(l, 0.0f);
        break;
    }
    case ControlKind::Trackbar:
        w = gtk_scale_new_with_range((c->style & TBS_VERT) ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0,
                                     100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        gtk_range_set_round_digits(GTK_RANGE(w), 0);
        g_signal_connect(w, "value-changed", G_CALLBACK(onValueChanged), data);
        break;
    case ControlKind::ComboBox:
        w = gtk_combo_box_text_new();
        g_signal_connect(w, "changed", G_CALLBACK(onComboChanged), data);
        break;
    case ControlKind::TabControl:
        w = gtk_notebook_new();
        g_signal_connect(w, "switch-page", G_CALLBACK(onSwitchPage), data);
        break;
    default: return nullptr;
    }
    g_object_set_data(G_OBJECT(w), "tw-control", data);
    return w;
}

GdkRectangle monitorWorkArea(GdkMonitor* monitor)
{
    GdkRectangle area{0, 0, 0, 0};
    if (monitor)
        gdk_monitor_get_workarea(monitor, &area);
    return area;
}

GdkMonitor* primaryMonitor(GdkDisplay* display)
{
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    return m ? m : gdk_display_get_monitor(display, 0);
}

// The monitor a rectangle lies on most, else the nearest one.
GdkMonitor* monitorOfRect(GdkDisplay* display, const GdkRectangle& r)
{
    GdkMonitor* best = nullptr;
    long long bestArea = 0, bestDistance = -1;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        GdkRectangle common;
        if (gdk_rectangle_intersect(&r, &g, &common)) {
            long long area = (long long)common.width * common.height;
            if (area > bestArea) {
                bestArea = area;
                best = m;
            }
            continue;
        }
        if (bestArea > 0)
            continue;
        long long dx = std::max({0, g.x - (r.x + r.width), r.x - (g.x + g.width)});
        long long dy = std::max({0, g.y - (r.y + r.height), r.y - (g.y + g.height)});
        if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = m;
        }
    }
    return best ? best : primaryMonitor(display);
}

// Where a dialog goes: centred in its monitor's work area (DS_CENTER), or at
// the template's position from its owner's origin; then moved, as the dialog
// manager does, so that it lies inside the work area of the monitor it is on
// most, its top-left corner winning when it is larger than that area.
void placeDialog(GtkWindow* win, const Dialog* d, GtkWindow* parent, int x, int y, int width, int height)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(win));
    int ox = 0, oy = 0;
    if (parent)
        gtk_window_get_position(parent, &ox, &oy);
    GdkRectangle area;
    if (d->tmpl->style & DS_CENTER) {
        GdkMonitor* m = primaryMonitor(display);
        if (parent) {
            int pw = 0, ph = 0;
            gtk_window_get_size(parent, &pw, &ph);
            m = monitorOfRect(display, GdkRectangle{ox, oy, std::max(pw, 1), std::max(ph, 1)});
        }
        area = monitorWorkArea(m);
        x = area.x + (area.width - width) / 2;
        y = area.y + (area.height - height) / 2;
    } else {
        x += ox;
        y += oy;
        area = monitorWorkArea(monitorOfRect(display, GdkRectangle{x, y, std::max(width, 1), std::max(height, 1)}));
    }
    if (area.width > 0 && area.height > 0) {
        x = std::max(std::min(x, area.x + area.width - width), area.x);
        y = std::max(std::min(y, area.y + area.height - height), area.y);
    }
    gtk_window_move(win, x, y);
}

class GtkHost : public DialogHost {
public:
    bool Run(HWND dialogHandle) override
    {
        Dialog* d = findDialog(dialogHandle);
        if (!d || !ensureGtk())
            return false;
        DialogView view;
        view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* win = GTK_WINDOW(view.window);
        gtk_window_set_title(win, d->caption.c_str());
        gtk_window_set_resizable(win, FALSE);
        gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_window_set_modal(win, TRUE);
        Dialog* ownerDialog = findDialog(d->owner);
        GtkWindow* parent =
            ownerDialog && ownerDialog->view ? GTK_WINDOW(((DialogView*)ownerDialog->view)->window) : nullptr;
        if (parent)
            gtk_window_set_transient_for(win, parent);
        view.area = gtk_layout_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(view.window), view.area);
        dialogUnits(view.area, &view);
        auto px = [&](int units, double scale) { return (int)std::lround(units * scale); };
        const int areaWidth = px(d->tmpl->cx, view.unitX), areaHeight = px(d->tmpl->cy, view.unitY);
        gtk_widget_set_size_request(view.area, areaWidth, areaHeight);
        gtk_layout_set_size(GTK_LAYOUT(view.area), UINT(areaWidth), UINT(areaHeight));
        placeDialog(win, d, parent, px(d->tmpl->x, view.unitX), px(d->tmpl->y, view.unitY), areaWidth, areaHeight);
        d->view = &view;
        // The first control of a template is the top of the z-order: add in reverse, as the layout draws in order.
        for (size_t i = d->controls.size(); i-- > 0;) {
            Control* c = d->controls[i].get();
            GtkWidget* w = buildWidget(c);
            if (!w)
                continue;
            int height = c->kind == ControlKind::ComboBox ? -1 : px(c->cy, view.unitY); // cy is the open list
            gtk_widget_set_size_request(w, px(c->cx, view.unitX), height);
            gtk_layout_put(GTK_LAYOUT(view.area), w, px(c->x, view.unitX), px(c->y, view.unitY));
            c->view = w;
            syncView(c);
            gtk_widget_set_no_show_all(w, !c->visible);
            if (c->isDefault) {
                gtk_widget_set_can_default(w, TRUE);
                gtk_window_set_default(win, w);
            }
        }
        focusView(d->focus);
        g_signal_connect_after(view.window, "set-focus", G_CALLBACK(onSetFocus), nullptr);
        g_signal_connect(view.window, "delete-event", G_CALLBACK(onDelete), (gpointer)dialogHandle);
        g_signal_connect(view.window, "key-press-event", G_CALLBACK(onKey), (gpointer)dialogHandle);
        gtk_widget_show_all(view.window);
        while (!d->ended)
            gtk_main_iteration();
        for (auto& c : d->controls)
            c->view = nullptr;
        d->view = nullptr;
        gtk_widget_destroy(view.window);
        while (gtk_events_pending())
            gtk_main_iteration();
        return true;
    }

    void ControlChanged(HWND handle) override
    {
        if (Control* c = findControl(handle)) {
            syncView(c);
            return;
        }
        if (Dialog* d = findDialog(handle); d && d->view)
            gtk_window_set_title(GTK_WINDOW(((DialogView*)d->view)->window), d->caption.c_str());
    }

    int MessageBox(HWND dialogHandle, const char* text, const char* caption, UINT type) override
    {
        Dialog* d = findDialog(dialogHandle);
        if (!d || !d->view || !ensureGtk())
            return 0;
        GtkMessageType kind = GTK_MESSAGE_INFO;
        switch (type & MB_ICONMASK) {
        case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; break;
        case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; break;
        case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
        default: break;
        }
        GtkButtonsType buttons = GTK_BUTTONS_OK;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = GTK_BUTTONS_OK_CANCEL; break;
        case MB_YESNO: buttons = GTK_BUTTONS_YES_NO; break;
        default: break;
        }
        GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(((DialogView*)d->view)->window),
                                                (GtkDialogFlags)(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                kind, buttons, "%s", text);
        if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
            gtk_dialog_add_button(GTK_DIALOG(box), "_Yes", GTK_RESPONSE_YES);
            gtk_dialog_add_button(GTK_DIALOG(box), "_No", GTK_RESPONSE_NO);
            gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
        }
        gtk_window_set_title(GTK_WINDOW(box), caption);
        int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        switch (response) {
        case GTK_RESPONSE_OK: return IDOK;
        case GTK_RESPONSE_YES: return IDYES;
        case GTK_RESPONSE_NO: return IDNO;
        case GTK_RESPONSE_CANCEL: return IDCANCEL;
        default: // closed without a button: the escape answer
            return (type & MB_TYPEMASK) == MB_OK ? IDOK : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
        }
    }
};

} // namespace

DialogHost* GtkDialogHost()
{
    static GtkHost host;
    return &host;
}

} // namespace win32
