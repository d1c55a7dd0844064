/*
 * Decides whether translucent frameless windows will draw correctly. Non-X11 platforms always get
 * true. On X11 it asks, over the application's own XCB connection, whether some client owns the
 * screen-0 compositing-manager selection.
 */
#include "dialogs/window_translucency.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB replies are heap blocks the caller must free, so each is released with `std::free` when its
// pointer leaves scope.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

bool x11_compositing(xcb_connection_t *connection)
{
    static const char selection[] = "_NET_WM_CM_S0";
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(selection), selection), nullptr),
        &std::free);
    // A failed intern request gives a null reply and counts as no compositor.
    if (!atom)
        return false;
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // `XCB_NONE` means nobody owns the selection, so nothing composites.
    return owner && owner->owner != XCB_NONE;
}

} // namespace

bool windows_can_be_translucent()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 native interface or connection, translucency is refused.
    return x11 && x11->connection() && x11_compositing(x11->connection());
}
