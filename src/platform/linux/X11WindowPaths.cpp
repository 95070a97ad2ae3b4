#include "platform/linux/X11WindowPaths.h"

#include "platform/linux/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

namespace Platform {

namespace {

bool escaped(char c) {
    return c == '/' || c == '[' || c == '\\' || c == ']' || c == '|';
}

std::string escape(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (escaped(c))
            result += '\\';
        result += c;
    }
    return result;
}

std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

bool hasWmState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data) == Success &&
                       type != None;
    if (data)
        XFree(data);
    return found;
}

// The client window inside a window-manager frame: the first window with WM_STATE, depth first.
Window clientOf(Display* display, Window window) {
    if (hasWmState(display, window))
        return window;
    for (const Window child : childrenOf(display, window)) {
        const Window client = clientOf(display, child);
        if (client != None)
            return client;
    }
    return None;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<Window> topLevelWindows(Display* display) {
    std::vector<Window> result;
    for (const Window child : childrenOf(display, DefaultRootWindow(display))) {
        const Window client = clientOf(display, child);
        if (client != None)
            result.push_back(client);
        else if (isViewable(display, child))
            result.push_back(child); // no window manager: the child itself is the client
    }
    return result;
}

std::string className(Display* display, Window window) {
    XClassHint hint{nullptr, nullptr};
    std::string name;
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class)
            name = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return name;
}

std::string windowName(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data && type == utf8 && format == 8)
        name.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    if (!name.empty())
        return name;
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
        name = plain;
        XFree(plain);
    }
    return name;
}

// The escaped class and the escaped name (empty when it adds nothing).
struct Segment {
    std::string className;
    std::string text;
    int index = 0;
};

Segment segmentOf(Display* display, Window window) {
    Segment segment;
    const std::string name = className(display, window);
    segment.className = name.empty() ? "()" : escape(name);
    const std::string text = escape(windowName(display, window));
    if (text != segment.className)
        segment.text = text;
    return segment;
}

// Reads up to the next unescaped delimiter; an escape pair is kept as it is.
std::string readPart(const std::string& path, size_t& position) {
    std::string part;
    while (position < path.size()) {
        const char c = path[position];
        if (c == '\\' && position + 1 < path.size()) {
            part += path.substr(position, 2);
            position += 2;
            continue;
        }
        if (c == '/' || c == '|' || c == '[' || c == ']')
            break;
        part += c;
        ++position;
    }
    return part;
}

bool matchesSegment(const Segment& wanted, bool wantsText, const Segment& candidate) {
    return candidate.className == wanted.className && (!wantsText || candidate.text == wanted.text);
}

Window parentOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent;
}

// The viewable input-output child of parent under the point (in parent's coordinates), the
// topmost first; the point becomes relative to the child.
Window childAt(Display* display, Window parent, int& x, int& y, bool skipOverlay) {
    const std::vector<Window> children = childrenOf(display, parent);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, *child, &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        const int outer = 2 * a.border_width;
        if (x < a.x || y < a.y || x >= a.x + a.width + outer || y >= a.y + a.height + outer)
            continue;
        if (skipOverlay && className(display, *child) == kOverlayWindowClass)
            continue;
        x -= a.x + a.border_width;
        y -= a.y + a.border_width;
        return *child;
    }
    return None;
}

} // namespace

Window findWindowByPath(Display* display, const std::string& path) {
    if (path.empty() || path[0] != '/')
        return None;
    X11ErrorTrap trap(display); // windows may vanish while they are looked at
    Window current = None;
    size_t position = 0;
    while (position < path.size()) {
        if (path[position] != '/')
            return None;
        ++position;
        Segment wanted;
        wanted.className = readPart(path, position);
        const bool wantsText = position < path.size() && path[position] == '|';
        if (wantsText) {
            ++position;
            wanted.text = readPart(path, position);
        }
        if (position < path.size() && path[position] == '[') {
            const size_t close = path.find(']', position);
            if (close == std::string::npos)
                return None;
            wanted.index = std::atoi(path.substr(position + 1, close - position - 1).c_str());
            position = close + 1;
        }
        const std::vector<Window> candidates =
            current == None ? topLevelWindows(display) : childrenOf(display, current);
        Window found = None;
        int seen = 0;
        for (const Window candidate : candidates) {
            if (!matchesSegment(wanted, wantsText, segmentOf(display, candidate)))
                continue;
            if (seen++ == wanted.index) {
                found = candidate;
                break;
            }
        }
        if (found == None)
            return None;
        current = found;
    }
    return trap.failed() ? None : current;
}

Window windowAtPoint(Display* display, int x, int y) {
    X11ErrorTrap trap(display); // windows may vanish while they are looked at
    const Window root = DefaultRootWindow(display);
    std::vector<Window> chain; // from the root's child down
    for (Window current = root;;) {
        const Window child = childAt(display, current, x, y, current == root);
        if (child == None)
            break;
        chain.push_back(child);
        current = child;
    }
    if (chain.empty() || trap.failed())
        return None;
    for (const Window window : chain)
        if (hasWmState(display, window))
            return chain.back();
    // On a window-manager frame outside its client; without a window manager the root's child
    // is the top level itself.
    const Window client = clientOf(display, chain.front());
    return client != None ? client : chain.back();
}

std::string pathOfWindow(Display* display, Window window, bool withText) {
    X11ErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    std::vector<Window> lineage; // from the window up to its top level
    for (Window current = window; current != None && current != root;) {
        lineage.push_back(current);
        if (hasWmState(display, current))
            break;
        current = parentOf(display, current);
    }
    std::string path;
    Window parent = None;
    for (auto window = lineage.rbegin(); window != lineage.rend(); ++window) {
        Segment segment = segmentOf(display, *window);
        if (parent == None || !withText)
            segment.text.clear();
        const bool wantsText = !segment.text.empty();
        const std::vector<Window> siblings =
            parent == None ? topLevelWindows(display) : childrenOf(display, parent);
        int index = 0;
        for (const Window sibling : siblings) {
            if (sibling == *window)
                break;
            if (matchesSegment(segment, wantsText, segmentOf(display, sibling)))
                ++index;
        }
        path += "/" + segment.className;
        if (wantsText)
            path += "|" + segment.text;
        if (index > 0)
            path += "[" + std::to_string(index) + "]";
        parent = *window;
    }
    return trap.failed() ? std::string() : path;
}

} // namespace Platform
