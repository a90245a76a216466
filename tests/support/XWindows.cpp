/*
 * Asks an X server about its windows over one xcb connection, which is opened at the first
 * question and opened anew once it has failed. The public questions go through connected() first
 * and give an empty, zero or false answer where there is no connection or the server reports an
 * error; atom and searchBelow leave that check to their callers. Replies pass through answer(),
 * which ties their memory to the scope that reads them. search and focus build on parent(),
 * climbing from a window towards the root.
 */
#include "XWindows.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace cubiscope::test {
namespace {

// The server's answer to a question, freed with it; none where the server answered with an
// error (a window gone in the meantime, say), which is dropped rather than queued as an event.
template <typename Reply, typename Cookie>
std::unique_ptr<Reply, void (*)(void *)> answer(Reply *(*read)(xcb_connection_t *, Cookie,
                                                               xcb_generic_error_t **),
                                                xcb_connection_t *connection, Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    Reply *reply = read(connection, cookie, &error);
    // free takes null, so the usual case without an error needs no branch.
    std::free(error);
    return {reply, &std::free};
}

// The strings of a text property: one or more, each ended by a zero byte or by the value's end.
std::vector<std::string> strings(const std::string &value)
{
    std::vector<std::string> result;
    std::size_t from = 0;
    // The twelve bytes "xterm\0XTerm\0" give two strings: the first ends at 5, the second runs
    // from 6 to 11, and from = 12 ends the loop, so the last zero adds no empty string. An empty
    // value gives no strings at all.
    while (from < value.size()) {
        const std::size_t end = value.find('\0', from);
        result.push_back(value.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return result;
}

} // namespace

XWindows::XWindows(std::string display) : m_display(std::move(display)) {}

XWindows::~XWindows()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XWindows::connected()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    // An xcb connection that has failed stays failed, so it is given up and replaced. The root is
    // read again with the new connection.
    if (m_connection)
        xcb_disconnect(m_connection);
    int screen = 0;
    m_connection = xcb_connect(m_display.c_str(), &screen);
    // xcb_connect returns an object even when it fails, so the failure shows only here and the
    // object must still be released. The null pointer lets the next question try again.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    return true;
}

// The 1 asks only for a name that the server already knows: one that nobody has used yet comes
// back as XCB_ATOM_NONE instead of being created. The caller must have checked connected().
std::uint32_t XWindows::atom(const std::string &name)
{
    const auto reply = answer(
        xcb_intern_atom_reply, m_connection,
        xcb_intern_atom(m_connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::vector<WindowId> XWindows::search(const std::string &pattern, Match match)
{
    std::vector<WindowId> found;
    regex_t regex;
    // The pattern may match anywhere in the text, in either case, unless it is anchored. One that
    // does not compile finds nothing, and leaves nothing for regfree.
    if (!connected() || regcomp(&regex, pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB))
        return found;
    searchBelow(m_root, &regex, match, found);
    regfree(&regex);
    // A frame that bears its client's title (mutter 44 and later draw frames as windows of a
    // client of their own) is not the window: of a window and one inside it, the inner one counts.
    const auto holdsAnother = [&](WindowId window) {
        // The climb starts at the parent, so a window never counts as holding itself. If frame 10
        // and its client 20 both match, parent(20) is 10 and only 20 is kept.
        return std::any_of(found.begin(), found.end(), [&](WindowId other) {
            for (WindowId up = parent(other); up != 0; up = parent(up))
                if (up == window)
                    return true;
            return false;
        });
    };
    found.erase(std::remove_if(found.begin(), found.end(), holdsAnother), found.end());
    return found;
}

// Appends the matches among the direct children first and those deeper down afterwards. The server
// lists children from the bottom of the stack to the top, so among siblings the topmost match
// comes last.
void XWindows::searchBelow(WindowId window, const void *regex, Match match,
                           std::vector<WindowId> &found)
{
    const auto tree =
        answer(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, window));
    if (!tree)
        return;
    // This array lies inside the reply, so tree must outlive the recursion at the end.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The questions about every child go out together; the answers are read in turn.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> names;
    const xcb_atom_t property = match == Match::Title ? XCB_ATOM_WM_NAME : XCB_ATOM_WM_CLASS;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(m_connection, children[i]));
        // The length counts units of four bytes: at most 16384 bytes of the text are read.
        names.push_back(xcb_get_property(m_connection, 0, children[i], property,
                                         XCB_GET_PROPERTY_TYPE_ANY, 0, 4096));
    }
    for (int i = 0; i < count; ++i) {
        // Both answers are fetched before a child may be skipped, since a reply that is never read
        // would stay held by the connection.
        const auto attribute = answer(xcb_get_window_attributes_reply, m_connection, attributes[i]);
        const auto name = answer(xcb_get_property_reply, m_connection, names[i]);
        if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::string value;
        if (name && name->format == 8)
            value.assign(static_cast<const char *>(xcb_get_property_value(name.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        // A window without the property matches as an empty text; a class is the second of
        // the two strings of WM_CLASS.
        std::vector<std::string> texts = strings(value);
        if (match == Match::Class)
            texts = {texts.size() > 1 ? texts[1] : std::string()};
        if (texts.empty())
            texts.emplace_back();
        // One matching string is enough, and the break keeps a window from being listed twice.
        for (const std::string &t : texts)
            if (regexec(static_cast<const regex_t *>(regex), t.c_str(), 0, nullptr, 0) == 0) {
                found.push_back(children[i]);
                break;
            }
    }
    for (int i = 0; i < count; ++i)
        searchBelow(children[i], regex, match, found);
}

// The keyboard may belong to a window inside the application's top-level one. The climb stops at
// the nearest window bearing WM_STATE, the mark that window managers put on client windows, so
// that the result can be compared with what search finds. Without such a mark the server's own
// answer is returned, which may also be 0 for none or 1 for the root under the pointer.
WindowId XWindows::focus()
{
    if (!connected())
        return 0;
    const auto reply =
        answer(xcb_get_input_focus_reply, m_connection, xcb_get_input_focus(m_connection));
    if (!reply)
        return 0;
    const xcb_atom_t state = atom("WM_STATE");
    for (WindowId window = reply->focus; window != 0 && state != XCB_ATOM_NONE;
         window = parent(window)) {
        const auto marked = answer(
            xcb_get_property_reply, m_connection,
            xcb_get_property(m_connection, 0, window, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1));
        // Only the property's type matters here: none means that the window lacks it.
        if (marked && marked->type != XCB_ATOM_NONE)
            return window;
    }
    return reply->focus;
}

std::optional<Rect> XWindows::place(WindowId window)
{
    if (!connected())
        return std::nullopt;
    const auto geometry =
        answer(xcb_get_geometry_reply, m_connection, xcb_get_geometry(m_connection, window));
    if (!geometry)
        return std::nullopt;
    // The top-left corner outside the border, as xwininfo gives it, and the size inside.
    const int border = geometry->border_width;
    // The geometry's own x and y count from the parent, which may be a frame, so the server is
    // asked to translate. A window's coordinates start inside its border: with a border of 2 and
    // the inner corner at 102, 52 on the root, the point -2, -2 becomes 100, 50.
    const auto onRoot = answer(xcb_translate_coordinates_reply, m_connection,
                               xcb_translate_coordinates(m_connection, window, geometry->root,
                                                         static_cast<std::int16_t>(-border),
                                                         static_cast<std::int16_t>(-border)));
    if (!onRoot)
        return std::nullopt;
    return Rect{onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height};
}

// 0 stands both for a window without a border and for one that could not be asked about.
int XWindows::border(WindowId window)
{
    if (!connected())
        return 0;
    const auto geometry =
        answer(xcb_get_geometry_reply, m_connection, xcb_get_geometry(m_connection, window));
    return geometry ? geometry->border_width : 0;
}

bool XWindows::viewable(WindowId window)
{
    if (!connected())
        return false;
    const auto attributes = answer(xcb_get_window_attributes_reply, m_connection,
                                   xcb_get_window_attributes(m_connection, window));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The root has no parent and a vanished window gives no answer; both yield 0, which ends the loops
// that climb with this.
WindowId XWindows::parent(WindowId window)
{
    if (!connected())
        return 0;
    const auto tree =
        answer(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, window));
    return tree ? tree->parent : 0;
}

std::vector<WindowId> XWindows::children(WindowId window)
{
    if (!connected())
        return {};
    const auto tree =
        answer(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, window));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    // Copied out before the reply is freed, in stacking order from bottom to top.
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

WindowId XWindows::root()
{
    return connected() ? m_root : 0;
}

// Reads at most 1024 values. A missing property and one that is not made of 32-bit items both give
// an empty list, so callers check the size before indexing.
std::vector<std::uint32_t> XWindows::numbers(WindowId window, const std::string &property)
{
    std::vector<std::uint32_t> result;
    if (!connected())
        return result;
    const xcb_atom_t name = atom(property);
    if (name == XCB_ATOM_NONE)
        return result;
    const auto reply =
        answer(xcb_get_property_reply, m_connection,
               xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
    if (!reply || reply->format != 32)
        return result;
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes make four numbers.
    result.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    return result;
}

// Sends the window a ping and waits for its echo on the root window. With a timeout of zero no
// event is looked at and the result is false.
bool XWindows::answersPing(WindowId window, std::chrono::milliseconds timeout)
{
    if (!connected())
        return false;
    const std::uint32_t protocols = atom("WM_PROTOCOLS");
    const std::uint32_t ping = atom("_NET_WM_PING");
    // The toolkit sends its answer to the root window, for whoever listens to its structure.
    const std::uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &listen);
    // A new number for each ping, so that a late echo of an earlier one is not taken for this
    // answer.
    const std::uint32_t serial = ++m_pings;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = serial; // the time field, which comes back
    event.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end &&
           !xcb_connection_has_error(m_connection)) {
        // Polling does not block, so the loop can keep to its deadline even when nothing arrives.
        xcb_generic_event_t *received = xcb_poll_for_event(m_connection);
        if (!received) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // The top bit marks events sent by another client, as the echo is: 161 & 0x7f gives 33, a
        // client message. Other events are freed and dropped.
        if ((received->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(received);
            answered = message->type == protocols && message->data.data32[0] == ping &&
                       message->data.data32[1] == serial;
        }
        std::free(received);
    }
    // Stops listening, or the root's events would pile up unread in the connection's queue.
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
    return answered;
}

} // namespace cubiscope::test
