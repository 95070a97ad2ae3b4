/*
 * Parses XML text into a tree of XmlElement nodes and writes such a tree back out as text. Each
 * element owns its first child and its next sibling through unique_ptr and keeps a raw pointer to
 * its last child for appending; character data lives in nameless child nodes that carry a "text"
 * attribute. parse() runs XmlReader, which walks a stack of open elements instead of recursing,
 * decodes references, repairs malformed UTF-8 and turns a thrown ReadError into an error message
 * and offset. write() escapes every character outside a small ASCII set as a numeric reference per
 * UTF-16 unit, a form that decode joins back. Subtrees are freed iteratively by releaseChain, both
 * on destruction and in setText.
 */
#include "foundation/XmlElement.h"

#include "foundation/HexDigit.h"
#include "foundation/Utf.h"
#include "foundation/VStreams.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vorn {

namespace {

// The attribute in which a text node keeps its content; textNode pairs it with an empty element
// name.
const VString textAttributeName("text");
// Written instead of a NUL or an unpaired surrogate, because a reference to either would be
// rejected by decode when read back.
constexpr char16_t replacementCharacter = 0xFFFD;

// Applied both to UTF-16 units in writeEscaped and to decoded code points in validSequenceLength
// and decode.
bool isHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Only these four characters count as blank, both for skipping between tokens and for deciding
// whether text is layout.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters that both the text and the attribute forms write as they are.
bool isPlain(char16_t unit) {
    // The set leaves out '"', '&', '<', '>', CR and LF, which writeEscaped handles case by case;
    // tab is also absent, so it goes out as "&#9;".
    static constexpr std::u16string_view punctuation = u" .,;:-()_+=?!'#@[]/\\*%~{}";
    return unit < 0x80 && (isAsciiLetterOrDigit(static_cast<char>(unit)) ||
                           punctuation.find(unit) != std::u16string_view::npos);
}

// A negative count writes nothing, so the compact form (indent -1) gets no leading spaces.
void writeSpaces(VMemOutputStream& out, int count) {
    for (int i = 0; i < count; ++i) {
        out.writeByte(' ');
    }
}

void writeString(VMemOutputStream& out, const VString& text) {
    out.write(text.c_str(), text.length());
}

// A decimal reference to one UTF-16 unit: unit 0xE9 gives "&#233;".
void appendReference(std::string& buffer, uint32_t unit) {
    buffer += "&#";
    buffer += std::to_string(unit);
    buffer += ';';
}

// Working on UTF-16 units means a character beyond the basic plane goes out as two references, one
// per surrogate: U+1F600 becomes "&#55357;&#56832;", which decode joins back into one character.
// Every byte this produces is ASCII.
void writeEscaped(VMemOutputStream& out, const VString& text, bool inAttribute) {
    const std::u16string units = utf8ToUtf16(text.view());
    std::string buffer;
    // The escaped text is collected first and handed to the stream in a single write.
    buffer.reserve(units.size() + 16);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (isPlain(unit)) {
            buffer += static_cast<char>(unit);
            continue;
        }
        switch (unit) {
        case '"':
            buffer += "&quot;";
            break;
        case '&':
            buffer += "&amp;";
            break;
        case '<':
            buffer += "&lt;";
            break;
        case '>':
            buffer += "&gt;";
            break;
        case '\n':
        case '\r':
            // In an attribute value CR and LF become "&#13;" and "&#10;"; in text they are written
            // as they are.
            if (inAttribute) {
                appendReference(buffer, unit);
            } else {
                buffer += static_cast<char>(unit);
            }
            break;
        default:
            // A well-formed pair: both halves are written, high then low, as adjacent references,
            // which is the only form decode accepts for a high surrogate.
            if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
                appendReference(buffer, unit);
                appendReference(buffer, units[++i]);
            } else if (unit == 0 || isHighSurrogate(unit) || isLowSurrogate(unit)) {
                // Text that was not valid UTF-8; a reference to it could not be read back.
                appendReference(buffer, replacementCharacter);
            } else {
                // Any other character of the basic plane, such as 'é' or a control character,
                // becomes a decimal reference.
                appendReference(buffer, unit);
            }
            break;
        }
    }
    out.write(buffer.data(), static_cast<int>(buffer.size()));
}

// A digit whose value is not below base yields -1, so a hex letter inside a decimal number is
// rejected.
int digitValue(char c, int base) {
    const int value = hexDigitValue(c);
    return value < base ? value : -1;
}

// The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none.
size_t validSequenceLength(std::string_view text) {
    // Precondition: text is not empty; appendRepaired only calls this with at least one byte left.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t codePoint = 0;
    uint32_t smallest = 0;
    // The lead byte fixes the length and its payload bits; a continuation byte (10xxxxxx) or a
    // byte from 0xF8 up cannot start a sequence. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
    // which is at least 0x80, so the length is 2.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text counts as malformed, so each of its bytes is replaced
    // on its own.
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 encodes 0, below 0x80), values above 0x10FFFF and encoded
    // surrogates such as ED A0 80.
    const bool wellFormed = codePoint >= smallest && codePoint <= 0x10FFFF &&
                            !isHighSurrogate(codePoint) && !isLowSurrogate(codePoint);
    return wellFormed ? length : 0;
}

bool isSign(std::string_view text, size_t index) {
    return index < text.size() && (text[index] == '+' || text[index] == '-');
}

// Accepts an optional sign, an optional lowercase "0x" prefix and a sign after the prefix when
// none came before it: "-0x1F" and "0x-1F" both give -31, while "+-5", an empty string or a bare
// sign or prefix fail.
bool parseInteger(std::string_view text, int& result) {
    size_t i = 0;
    bool negative = false;
    const bool signBefore = isSign(text, i);
    if (signBefore) {
        negative = text[i++] == '-';
    }
    int base = 10;
    if (text.substr(i, 2) == "0x") {
        base = 16;
        i += 2;
        if (!signBefore && isSign(text, i)) {
            negative = text[i++] == '-';
        }
    }
    // Nothing left after the sign or prefix.
    if (i == text.size()) {
        return false;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            return false;
        }
        magnitude = magnitude * base + digit;
        // The cap of INT_MAX + 1 lets "-2147483648" through while "2147483648" fails the check
        // below; it also stops a long run of digits from overflowing the 64-bit magnitude.
        if (magnitude > int64_t(INT_MAX) + 1) {
            return false;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) {
        return false;
    }
    result = static_cast<int>(value);
    return true;
}

} // namespace

XmlElement::XmlElement(const VString& name) : name_(name) {}

// Default destruction of nested unique_ptrs would recurse once per child level and once per
// sibling, so a deep or long tree could exhaust the stack; both chains are taken apart in a loop
// instead.
XmlElement::~XmlElement() {
    releaseChain(std::move(firstChild_));
    releaseChain(std::move(nextSibling_));
}

void XmlElement::releaseChain(std::unique_ptr<XmlElement> chain) {
    // Rotates first children into the sibling chain so that each node is deleted with neither
    // children nor siblings left, in constant stack space.
    while (chain) {
        // The first child moves to the front: its siblings become the parent's children and the
        // parent follows it. Example: A with children B, C becomes B -> A with A holding C; B is
        // freed next, then C -> A, then C, then A. Each step relinks one node, so the work stays
        // linear.
        if (chain->firstChild_) {
            std::unique_ptr<XmlElement> first = std::move(chain->firstChild_);
            chain->firstChild_ = std::move(first->nextSibling_);
            first->nextSibling_ = std::move(chain);
            chain = std::move(first);
        } else {
            // With no children left, the sibling is moved out before chain is reassigned, so the
            // freed node's own destructor finds both pointers empty and does no work.
            chain = std::move(chain->nextSibling_);
        }
    }
}

std::unique_ptr<XmlElement> XmlElement::textNode(const VString& text) {
    auto node = std::make_unique<XmlElement>(VString());
    node->setAttribute(textAttributeName, text);
    return node;
}

// First match in document order, using the same equals(name, true) comparison as findAttribute.
XmlElement* XmlElement::child(const VString& name) const {
    for (XmlElement* node = firstChild_.get(); node; node = node->nextSibling_.get()) {
        if (node->name_.equals(name, true)) {
            return node;
        }
    }
    return nullptr;
}

// Looks only at the siblings after this node, not at the node itself; child(name) followed by
// repeated nextSibling(name) walks all children with one name.
XmlElement* XmlElement::nextSibling(const VString& name) const {
    for (XmlElement* node = nextSibling_.get(); node; node = node->nextSibling_.get()) {
        if (node->name_.equals(name, true)) {
            return node;
        }
    }
    return nullptr;
}

// Appending through lastChild_ costs constant time; a null element is ignored and yields nullptr.
XmlElement* XmlElement::appendChild(std::unique_ptr<XmlElement> element) {
    XmlElement* appended = element.get();
    if (!appended) {
        return nullptr;
    }
    if (lastChild_) {
        lastChild_->nextSibling_ = std::move(element);
    } else {
        firstChild_ = std::move(element);
    }
    lastChild_ = appended;
    return appended;
}

// The returned pointer points into attributes_ and is invalidated when a later push_back grows the
// vector.
const XmlAttribute* XmlElement::findAttribute(const VString& name) const {
    for (const XmlAttribute& attribute : attributes_) {
        if (attribute.name.equals(name, true)) {
            return &attribute;
        }
    }
    return nullptr;
}

void XmlElement::setAttribute(const VString& name, const VString& value) {
    if (const XmlAttribute* existing = findAttribute(name)) {
        // Turns the const pointer into an index, so the value can be written without a const_cast.
        attributes_[existing - attributes_.data()].value = value;
    } else {
        // New names go to the end, so attributes keep the order in which they were first set, and
        // write emits them in that order.
        attributes_.push_back({name, value});
    }
}

VString XmlElement::attribute(const VString& name, const VString& defaultValue) const {
    const XmlAttribute* found = findAttribute(name);
    return found ? found->value : defaultValue;
}

bool XmlElement::hasAttribute(const VString& name) const {
    return findAttribute(name) != nullptr;
}

// A missing or unparsable value gives defaultValue: "0x10" gives 16, while "12abc" or "3000000000"
// give the default.
int XmlElement::intAttribute(const VString& name, int defaultValue) const {
    const XmlAttribute* found = findAttribute(name);
    int value = 0;
    return found && parseInteger(found->value.view(), value) ? value : defaultValue;
}

// Only the first byte above space decides: "yes", "True" and " 1" are true; "N", "0", blank or
// missing values are false.
bool XmlElement::boolAttribute(const VString& name) const {
    const XmlAttribute* found = findAttribute(name);
    if (!found) {
        return false;
    }
    for (char c : found->value.view()) {
        if (static_cast<unsigned char>(c) > ' ') {
            return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
        }
    }
    return false;
}

void XmlElement::setBoolAttribute(const VString& name, bool flag) {
    // "Y" and "N" are both understood by boolAttribute.
    setAttribute(name, flag ? "Y" : "N");
}

void XmlElement::setIntAttribute(const VString& name, int value) {
    setAttribute(name, VString::fromInt(value));
}

void XmlElement::setDoubleAttribute(const VString& name, double value) {
    setAttribute(name, VString::fromDoubleDigits(value, 9));
}

// For an element this joins only its direct text children, skipping text inside nested elements:
// for <a>x<b>y</b>z</a> it returns "xz".
VString XmlElement::text() const {
    if (isTextNode()) {
        return attribute(textAttributeName);
    }
    VString joined;
    for (const XmlElement* node = firstChild_.get(); node; node = node->nextSibling_.get()) {
        if (node->isTextNode()) {
            joined += node->attribute(textAttributeName);
        }
    }
    return joined;
}

// On an element this replaces every child, element children included.
void XmlElement::setText(const VString& text) {
    if (isTextNode()) {
        setAttribute(textAttributeName, text);
        return;
    }
    releaseChain(std::move(firstChild_));
    // The reset is needed because appendChild would otherwise link the new node onto a freed
    // child.
    lastChild_ = nullptr;
    // An empty text leaves no children at all, so write prints the element as self-closing.
    if (!text.isEmpty()) {
        appendChild(textNode(text));
    }
}

// With always, an empty value still gets an empty text node, so write prints <name></name> rather
// than <name/>.
XmlElement* XmlElement::addTextChild(const VString& name, const VString& value, bool always) {
    if (value.isEmpty() && !always) {
        return nullptr;
    }
    XmlElement* added = appendChild(std::make_unique<XmlElement>(name));
    added->appendChild(textNode(value));
    return added;
}

// The number is kept as a "num" attribute of an empty child: value 5 writes as <name num="5"/>.
void XmlElement::setNumberChild(const VString& name, int value) {
    appendChild(std::make_unique<XmlElement>(name))->setIntAttribute("num", value);
}

int XmlElement::numberChild(const VString& name, int defaultValue) const {
    const XmlElement* found = child(name);
    return found ? found->intAttribute("num", defaultValue) : defaultValue;
}

VString XmlElement::childText(const VString& name) const {
    const XmlElement* found = child(name);
    return found ? found->text() : VString();
}

// Indent -1 selects the compact form with no spaces or line ends added.
VString XmlElement::toString() const {
    VMemOutputStream out;
    write(out, -1);
    return out.toString();
}

// An indent of 0 or more pretty-prints: every element line starts with one space per level and
// ends with CRLF.
void XmlElement::write(VMemOutputStream& out, int indent) const {
    const bool indented = indent >= 0;
    const char* lineEnd = indented ? "\r\n" : "";
    writeSpaces(out, indent);
    if (isTextNode()) {
        writeEscaped(out, text(), false);
        return;
    }
    out.writeByte('<');
    writeString(out, name_);
    int lineLength = 0;
    for (const XmlAttribute& attribute : attributes_) {
        // Wraps once the attributes written so far pass 60 characters; continuation lines line up
        // under the first attribute: name length + indent + 1 for the '<'. The count uses the
        // unescaped value length plus 4 for the space, '=' and the two quotes.
        if (indented && lineLength > 60) {
            out.writeText("\r\n");
            writeSpaces(out, name_.length() + indent + 1);
            lineLength = 0;
        }
        out.writeByte(' ');
        writeString(out, attribute.name);
        out.writeText("=\"");
        writeEscaped(out, attribute.value, true);
        out.writeByte('"');
        lineLength += attribute.name.length() + attribute.value.length() + 4;
    }
    if (!firstChild_) {
        out.writeText("/>");
        out.writeText(lineEnd);
        return;
    }
    out.writeByte('>');
    // A lone text child is written inline, <a>text</a>, so pretty-printing adds no whitespace to
    // it.
    if (firstChild_->isTextNode() && !firstChild_->nextSibling_) {
        writeEscaped(out, firstChild_->text(), false);
    } else {
        out.writeText(lineEnd);
        const XmlElement* previous = nullptr;
        for (const XmlElement* node = firstChild_.get(); node; node = node->nextSibling_.get()) {
            // In mixed content, text that follows an element starts with indent + 1 spaces; text
            // that follows text or opens the list gets none.
            if (node->isTextNode()) {
                if (previous && !previous->isTextNode()) {
                    writeSpaces(out, indent + 1);
                }
                writeEscaped(out, node->text(), false);
            } else {
                // Ends a line of text before the child element writes its own indentation.
                if (indented && previous && previous->isTextNode()) {
                    out.writeText("\r\n");
                }
                node->write(out, indented ? indent + 1 : -1);
            }
            previous = node;
        }
        if (indented) {
            // previous is set here, since firstChild_ is not null in this branch.
            if (previous->isTextNode()) {
                out.writeText("\r\n");
            }
            writeSpaces(out, indent);
        }
    }
    out.writeText("</");
    writeString(out, name_);
    out.writeByte('>');
    out.writeText(lineEnd);
}

// The reader: a loop over the open elements rather than recursion, so that nesting costs heap,
// not stack. Errors are thrown as their message and caught by parse().
class XmlReader {
public:
    // The view points into the caller's string, which has to outlive the reader; parse passes
    // text.view().
    explicit XmlReader(std::string_view text) : text_(text) {}

    std::unique_ptr<XmlElement> readDocument();

private:
    struct ReadError {
        VString message;
    };

    // An element whose end tag is still to come, with the text read since its last child.
    struct OpenElement {
        // Owned by the tree built under root; the pointer stays valid while root lives.
        XmlElement* element;
        // Decoded text collects across comments and CDATA sections until flushText turns it into
        // one text node.
        std::string text = {};
        // Set once a child element has been read, so blank text at the end tag counts as layout.
        bool hasElementChild = false;
    };

    [[noreturn]] static void fail(const VString& message) { throw ReadError{message}; }
    [[noreturn]] static void failIllegal(std::string_view tag, char c);
    static bool isNameChar(char c);
    static bool isBlank(std::string_view text);
    static uint32_t numericReference(std::string_view digits);

    bool atEnd() const { return position_ >= text_.size(); }
    // substr stops at the end of the input, so a prefix reaching past the end just compares
    // unequal.
    bool lookingAt(std::string_view prefix) const {
        return text_.substr(position_, prefix.size()) == prefix;
    }
    void requireInput() const {
        if (atEnd()) {
            fail("not enough input");
        }
    }
    char current() const {
        requireInput();
        return text_[position_];
    }
    void skipSpace();
    void skipPast(std::string_view terminator, const char* message);
    void skipDoctype();
    std::string_view readName();
    std::unique_ptr<XmlElement> readStartTag(bool& empty);
    void addAttribute(XmlElement& element, std::unordered_map<std::string, size_t>& index,
                      std::string_view name, std::string value);
    std::string decode(std::string_view raw) const;
    static void appendRepaired(std::string& out, std::string_view raw);
    void flushText(OpenElement& open, bool closing);

    std::string_view text_;
    size_t position_ = 0;

    friend class XmlElement;
};

// error is cleared first, so it is empty after success. On failure errorOffset gets the reader's
// position at the throw, clamped to the text size. Exceptions other than ReadError pass through.
std::unique_ptr<XmlElement> XmlElement::parse(const VString& text, VString& error,
                                              int* errorOffset) {
    error = VString();
    XmlReader reader(text.view());
    try {
        return reader.readDocument();
    } catch (const XmlReader::ReadError& readError) {
        error = readError.message;
        if (errorOffset)
            *errorOffset = static_cast<int>(std::min(reader.position_, reader.text_.size()));
        return nullptr;
    }
}

// Produces messages such as "illegal character found in item: '='".
void XmlReader::failIllegal(std::string_view tag, char c) {
    VString message("illegal character found in ");
    message.append(tag.data(), static_cast<int>(tag.size()));
    message += ": '";
    message += c;
    message += "'";
    fail(message);
}

// Bytes from 0x80 up pass, so UTF-8 names are taken as they are, without decoding; nothing checks
// what a name may start with.
bool XmlReader::isNameChar(char c) {
    return isAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool XmlReader::isBlank(std::string_view text) {
    for (char c : text) {
        if (!isSpace(c)) {
            return false;
        }
    }
    return true;
}

void XmlReader::skipSpace() {
    while (!atEnd() && isSpace(text_[position_])) {
        ++position_;
    }
}

void XmlReader::skipPast(std::string_view terminator, const char* message) {
    const size_t end = text_.find(terminator, position_);
    if (end == std::string_view::npos) {
        fail(message);
    }
    position_ = end + terminator.size();
}

// For example <!DOCTYPE a [<!ENTITY b "x>">]> is skipped whole, because both the quoted '>' and
// the bracketed one are passed over. Reaching the end of input fails.
void XmlReader::skipDoctype() {
    // Quotes and an internal subset in brackets may hold '>' that does not end the declaration.
    char quote = 0;
    bool inSubset = false;
    while (!atEnd()) {
        const char c = text_[position_++];
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            inSubset = true;
        } else if (c == ']') {
            inSubset = false;
        } else if (c == '>' && !inSubset) {
            return;
        }
    }
    fail("not enough input");
}

// May return an empty view; every caller treats that as an error.
std::string_view XmlReader::readName() {
    const size_t start = position_;
    while (!atEnd() && isNameChar(text_[position_])) {
        ++position_;
    }
    return text_.substr(start, position_ - start);
}

// The xml declaration is recognised only at the start, after blanks; afterwards only comments and
// DOCTYPEs may precede the root. A "<?" there breaks out of the loop and then fails in
// readStartTag as a missing tag name.
std::unique_ptr<XmlElement> XmlReader::readDocument() {
    skipSpace();
    if (lookingAt("<?xml")) {
        skipPast("?>", "incorrect xml header");
    }
    for (;;) {
        skipSpace();
        if (lookingAt("<!--")) {
            skipPast("-->", "not enough input");
        } else if (lookingAt("<!DOCTYPE")) {
            skipDoctype();
        } else if (current() == '<') {
            break;
        } else {
            // Input that is empty or blank fails earlier, in current(), with "not enough input".
            fail("tag name missing");
        }
    }

    bool empty = false;
    // The root is read on its own: a self-closing root returns at once, with the stack left empty.
    std::unique_ptr<XmlElement> root = readStartTag(empty);
    std::vector<OpenElement> open;
    if (!empty) {
        open.push_back({root.get()});
    }
    // The loop ends when the root's end tag is read; whatever follows it is not looked at.
    while (!open.empty()) {
        // A reference into the vector; it stays valid only until the next push_back.
        OpenElement& top = open.back();
        if (lookingAt("<!--")) {
            skipPast("-->", "not enough input");
        } else if (lookingAt("<![CDATA[")) {
            // 9 is the length of "<![CDATA[". The contents are not unescaped, only UTF-8 repaired,
            // and they merge with the text around them.
            const size_t start = position_ + 9;
            const size_t end = text_.find("]]>", start);
            if (end == std::string_view::npos) {
                fail("unterminated CDATA section");
            }
            appendRepaired(top.text, text_.substr(start, end - start));
            position_ = end + 3;
        } else if (lookingAt("</")) {
            position_ += 2;
            const std::string_view name = readName();
            // requireInput runs first, so a "</" at the very end reports "not enough input"
            // instead of a missing name.
            if (name.empty()) {
                requireInput();
                fail("tag name missing");
            }
            skipSpace();
            if (current() != '>') {
                failIllegal(name, current());
            }
            ++position_;
            if (!top.element->name().equals(VString(name), true)) {
                fail("unmatched tags");
            }
            // Passing closing lets blank text survive only in an element that has no element
            // child.
            flushText(top, true);
            open.pop_back();
        } else if (current() == '<') {
            // Caps the stack size, so nesting depth, and with it heap use, is limited by
            // XmlElement::maxDepth.
            if (open.size() >= XmlElement::maxDepth) {
                fail("elements nested too deeply");
            }
            // Flushing first keeps text before and after the child as separate text nodes, in
            // document order.
            flushText(top, false);
            top.hasElementChild = true;
            XmlElement* child = top.element->appendChild(readStartTag(empty));
            if (!empty) {
                open.push_back({child}); // top is not used past this point
            }
        } else {
            // Text runs to the next '<' or to the end; at the end, the next pass fails in
            // current() with "not enough input".
            size_t end = text_.find('<', position_);
            if (end == std::string_view::npos) {
                end = text_.size();
            }
            top.text += decode(text_.substr(position_, end - position_));
            position_ = end;
        }
    }
    return root;
}

std::unique_ptr<XmlElement> XmlReader::readStartTag(bool& empty) {
    // The caller has checked that position_ is at a '<'.
    ++position_; // '<'
    requireInput();
    const std::string_view name = readName();
    if (name.empty()) {
        fail("tag name missing");
    }
    auto element = std::make_unique<XmlElement>(VString(name));
    // Built only for elements with many attributes, where a scan per attribute would cost
    // quadratic time.
    std::unordered_map<std::string, size_t> index;
    for (;;) {
        skipSpace();
        const char c = current();
        // The tag ends with '>' or "/>"; no space is allowed between '/' and '>'.
        if (c == '>') {
            ++position_;
            empty = false;
            return element;
        }
        if (c == '/') {
            ++position_;
            if (current() != '>') {
                failIllegal(name, current());
            }
            ++position_;
            empty = true;
            return element;
        }
        const std::string_view attributeName = readName();
        // A character that cannot start a name, such as a stray quote, is reported in the message.
        if (attributeName.empty()) {
            failIllegal(name, c);
        }
        skipSpace();
        if (current() != '=') {
            failIllegal(name, current());
        }
        ++position_;
        skipSpace();
        const char quote = current();
        if (quote != '"' && quote != '\'') {
            failIllegal(name, quote);
        }
        // The value runs to the next matching quote, so the other quote character and a raw '<'
        // may appear inside it.
        const size_t end = text_.find(quote, position_ + 1);
        if (end == std::string_view::npos) {
            fail("unmatched quotes");
        }
        std::string value = decode(text_.substr(position_ + 1, end - position_ - 1));
        position_ = end + 1;
        addAttribute(*element, index, attributeName, std::move(value));
    }
}

void XmlReader::addAttribute(XmlElement& element, std::unordered_map<std::string, size_t>& index,
                             std::string_view name, std::string value) {
    // A repeated name (ignoring case) keeps its first place and takes the last value.
    constexpr size_t scanLimit = 16;
    std::vector<XmlAttribute>& attributes = element.attributes_;
    const VString attributeName(name);
    if (attributes.size() < scanLimit) {
        element.setAttribute(attributeName, VString(value));
        return;
    }
    if (index.empty()) {
        for (size_t i = 0; i < attributes.size(); ++i) {
            VString key = attributes[i].name;
            key.toUpper();
            index.emplace(key.c_str(), i);
        }
    }
    VString key = attributeName;
    key.toUpper();
    // emplace reports whether the name was new: a new one is appended at the index just stored, a
    // repeated one overwrites the value in its first place.
    const auto [found, added] = index.emplace(key.c_str(), attributes.size());
    if (added) {
        attributes.push_back({attributeName, VString(value)});
    } else {
        attributes[found->second].value = VString(value);
    }
}

void XmlReader::appendRepaired(std::string& out, std::string_view raw) {
    // Malformed UTF-8 becomes U+FFFD byte by byte: the writer's conversion would otherwise drop
    // or merge such bytes, and what it wrote would no longer read as the same tree.
    for (size_t i = 0; i < raw.size();) {
        // Each step copies one well-formed sequence or replaces one byte: "\xC3(" yields EF BF BD
        // and then "(", because '(' is no continuation byte.
        const size_t length = validSequenceLength(raw.substr(i));
        if (length) {
            out.append(raw.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
}

uint32_t XmlReader::numericReference(std::string_view digits) {
    // digits: what follows "&#"; 0 when it is not a number of a Unicode scalar value.
    int base = 10;
    // Both "x" and "X" mark a hex reference.
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return 0;
    }
    uint32_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0) {
            return 0;
        }
        value = value * base + digit;
        // Checking after each digit keeps value at most 0x10FFFF before the next multiply, so the
        // uint32_t cannot overflow; "&#1114112;" (0x110000) yields 0.
        if (value > 0x10FFFF) {
            return 0;
        }
    }
    return value;
}

// Example: "a&lt;b&#233;" decodes to "a<bé". Plain runs between references pass through
// appendRepaired.
std::string XmlReader::decode(std::string_view raw) const {
    std::string decoded;
    decoded.reserve(raw.size());
    size_t i = 0;
    // The reference that starts at i, without '&' and ';'; i moves past it.
    auto nextReference = [&raw, &i]() {
        // The reference runs from '&' to the next ';' anywhere later in raw, so "& b;" yields "
        // b", which then fails as illegal.
        const size_t end = raw.find(';', i + 1);
        if (end == std::string_view::npos) {
            fail("illegal escape sequence");
        }
        const std::string_view reference = raw.substr(i + 1, end - i - 1);
        i = end + 1;
        return reference;
    };
    while (i < raw.size()) {
        if (raw[i] != '&') {
            const size_t end = std::min(raw.find('&', i), raw.size());
            appendRepaired(decoded, raw.substr(i, end - i));
            i = end;
            continue;
        }
        const std::string_view reference = nextReference();
        if (reference.starts_with('#')) {
            char32_t codePoint = numericReference(reference.substr(1));
            if (isHighSurrogate(codePoint)) {
                // The writer's form of a character beyond the basic plane: two references.
                const bool pairFollows = raw.substr(i, 2) == "&#";
                const uint32_t low = pairFollows ? numericReference(nextReference().substr(1)) : 0;
                if (!isLowSurrogate(low)) {
                    fail("illegal escape sequence");
                }
                // Example: 55357 (0xD83D) and 56832 (0xDE00) give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            }
            // Zero covers both a reference that is no number and "&#0;"; a lone low surrogate is
            // also refused.
            if (codePoint == 0 || isLowSurrogate(codePoint)) {
                fail("illegal escape sequence");
            }
            decoded += utf32ToUtf8(std::u32string_view(&codePoint, 1));
            continue;
        }
        static constexpr struct {
            std::string_view name;
            char replacement;
        } named[] = {{"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
        const VString name(reference);
        bool known = false;
        for (const auto& entity : named) {
            if (name.equals(VString(entity.name), true)) {
                decoded += entity.replacement;
                known = true;
                break;
            }
        }
        if (!known) {
            // A name-shaped reference such as "&nbsp;" is reported as an unsupported entity;
            // anything else, including "&;", as an illegal escape.
            const bool wellFormed =
                !reference.empty() &&
                reference.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-.:") == std::string_view::npos;
            fail(wellFormed ? "DTD entities not supported" : "illegal escape sequence");
        }
    }
    return decoded;
}

void XmlReader::flushText(OpenElement& open, bool closing) {
    // Blank text between elements is layout; blank text that is all an element holds is data.
    if (open.text.empty()) {
        return;
    }
    // <a> </a> keeps " " as a text node, while in <a> <b/> </a> both blank runs are dropped;
    // non-blank text is kept whole, its surrounding spaces included.
    if (!isBlank(open.text) || (closing && !open.hasElementChild)) {
        open.element->appendChild(XmlElement::textNode(VString(open.text)));
    }
    open.text.clear();
}

} // namespace Vorn
