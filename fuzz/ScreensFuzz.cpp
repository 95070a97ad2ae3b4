// Reads screens from arbitrary XML as a host would load them. Whatever was read must write itself
// out, and that text must read back into screens that write the very same text.
#include "foundation/XmlElement.h"
#include "project/Screen.h"
#include "project/ScreenControl.h"
#include "project/ScreenManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

Vorn::VString written(const Tr::ScreenManager& manager) {
    Vorn::XmlElement root("Root");
    manager.toXML(root);
    return root.toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Vorn::VString text(std::string_view(reinterpret_cast<const char*>(data), size));
    Vorn::VString error;
    const std::unique_ptr<Vorn::XmlElement> element = Vorn::XmlElement::parse(text, error);
    if (!element)
        return 0;
    Tr::ScreenManager manager;
    manager.fromXML(*element, nullptr);
    // The text also as one control's definition, applied partly and wholly.
    Tr::Screen* screen = manager.addScreen();
    if (Tr::ScreenControl* control = screen->addControlFromXMLString(text, false, nullptr))
        control->applyXMLString(text, false, true, false, true);

    const Vorn::VString first = written(manager);
    const std::unique_ptr<Vorn::XmlElement> reread = Vorn::XmlElement::parse(first, error);
    if (!reread || !reread->child("Screens"))
        std::abort();
    Tr::ScreenManager again;
    again.fromXML(*reread->child("Screens"), nullptr);
    if (written(again) != first)
        std::abort();
    return 0;
}
