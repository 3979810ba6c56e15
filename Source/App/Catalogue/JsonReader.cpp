/*
 * Turns JSON bytes into a juce::var, or into an error with its line and column. read() first
 * brings the input to plain UTF-8 and cuts it at the first NUL, then hands it to a Parser, whose
 * methods share one cursor and call each other by recursive descent. A failing method records the
 * message and place and returns false, which each caller passes straight up; only then is the
 * place converted to a line and column. The remaining functions wrap read(), check a file's format
 * number, or test and load raw bytes.
 */
#include "Catalogue/JsonReader.h"

#include "Catalogue/FileAccess.h"

#include <cstring>
#include <cwctype>
#include <limits>
#include <utility>

namespace
{
// Length of the valid UTF-8 sequence at p and its code point, or 0 when it is not one.
int decodeUtf8(const unsigned char* p, const unsigned char* limit, juce::uint32& code)
{
    // The caller must ensure p < limit, because the first byte is read unchecked. On a result of
    // 0, code may hold a partial value and must not be used.
    const unsigned char c = *p;
    int length = 0;
    juce::uint32 minimum = 0;
    if (c < 0x80)
    {
        code = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0)
        length = 2, minimum = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        length = 3, minimum = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000, code = c & 0x07;
    else
        return 0;
    // Checked before the following bytes are touched, so a sequence cut off by the end of the
    // input is refused without reading past it.
    if (limit - p < length)
        return 0;
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts with 3, and (3 << 6) | 0x29 gives 0xE9.
        code = (code << 6) | (p[i] & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs
    // in one byte. F4 90 80 80 gives 0x110000 and fails the upper bound.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendCodePoint(juce::MemoryOutputStream& out, juce::uint32 code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD; // a text cannot hold NUL or lone surrogates
    // A code point takes at most four bytes here, and only the counted bytes are written out,
    // without a terminator.
    char buffer[8];
    const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor(static_cast<juce::juce_wchar>(code));
    juce::CharPointer_UTF8 writer(buffer);
    writer.write(static_cast<juce::juce_wchar>(code));
    out.write(buffer, bytes);
}

// The framework reads UTF-16 files that start with a byte-order mark; so do we, as UTF-8.
juce::MemoryBlock utf16ToUtf8(const unsigned char* bytes, size_t size, bool bigEndian)
{
    juce::MemoryOutputStream out;
    // One unit is taken off for the byte-order mark, so size must be at least 2 or this would wrap
    // around; read() checks that. An odd last byte is dropped: 7 bytes give 3 - 1 = 2 units.
    const size_t units = size / 2 - 1;
    const auto unitAt = [&](size_t i) -> juce::uint32
    {
        const auto* p = bytes + 2 + 2 * i;
        return bigEndian ? static_cast<juce::uint32>((p[0] << 8) | p[1])
                         : static_cast<juce::uint32>((p[1] << 8) | p[0]);
    };
    for (size_t i = 0; i < units; ++i)
    {
        auto code = unitAt(i);
        if (code == 0)
            break; // where the framework's text ends
        // A pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // A high surrogate without its partner falls through to appendCodePoint as it is, and the
        // next unit is then read by itself.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units)
        {
            const auto low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendCodePoint(out, code);
    }
    return out.getMemoryBlock();
}

// Follows the framework's JSONParser (juce_JSON.cpp) rule by rule, with its messages and error
// positions, on bytes instead of a text and without its recursion and overflow hazards.
class Parser
{
public:
    // The bytes are not copied, so the buffer must outlive the parser.
    Parser(const unsigned char* begin, size_t size, int depthLimit)
        : start(begin), pos(begin), end(begin + size), maxDepth(depthLimit)
    {
    }

    Stompdeck::Json::Reading readDocument()
    {
        Stompdeck::Json::Reading reading;
        skipBlanks();
        bool ok = false;
        // The opening bracket is consumed here, because parseObject and parseArray expect pos just
        // after it. The outermost container counts as depth 1.
        if (pos < end && (*pos == '{' || *pos == '['))
            ok = *pos++ == '{' ? parseObject(reading.value, 1) : parseArray(reading.value, 1);
        else
            fail("Expected '{' or '['", pos);
        if (!ok)
        {
            // parseObject fills its result as it goes, so a failure can leave half an object here;
            // it is dropped so that a refused text gives a void value.
            reading.value = juce::var();
            reading.error = error;
            locate(reading);
        }
        return reading; // whatever follows the value is ignored, as the framework does
    }

private:
    const unsigned char* start;
    // Next byte to read. It may equal end, so it is compared with end before each dereference.
    const unsigned char* pos;
    const unsigned char* end;
    int maxDepth;
    juce::String error;
    // Points into the input and may equal end when the text stopped too early.
    const unsigned char* errorAt = nullptr;

    // Returns false so that a parsing method can report and leave in one statement. Callers give
    // up at once on false, so the first error is the one that is kept.
    bool fail(const juce::String& message, const unsigned char* at)
    {
        error = message;
        errorAt = at;
        return false;
    }

    // Line and column as the framework counts them: one column per character, a new line after '\n'.
    void locate(Stompdeck::Json::Reading& reading) const
    {
        reading.line = 1;
        reading.column = 1;
        for (const auto* p = start; p < errorAt;)
        {
            juce::uint32 code = 0;
            const int length = decodeUtf8(p, end, code);
            if (*p == '\n')
            {
                reading.column = 1;
                ++reading.line;
            }
            else
            {
                ++reading.column;
            }
            p += length > 0 ? length : 1;
        }
    }

    // Bytes of the blank character at p, or 0: the framework's test is iswspace on the character.
    int blankAt(const unsigned char* p) const
    {
        const unsigned char c = *p;
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            return 1;
        // Visible ASCII is settled without decoding. What is left, other control characters and
        // everything from 0x80 up, goes to iswspace, whose answer can depend on the C locale.
        if (c >= 0x21 && c < 0x80)
            return 0;
        juce::uint32 code = 0;
        const int length = decodeUtf8(p, end, code);
        return length > 0 && std::iswspace(static_cast<wint_t>(code)) ? length : 0;
    }

    void skipBlanks()
    {
        while (pos < end)
        {
            const int length = blankAt(pos);
            if (length == 0)
                return;
            pos += length;
        }
    }

    // Compares the rest of a word whose first letter is already consumed. On a mismatch pos stays
    // where it stopped, which does no harm because the caller then fails at its own saved origin.
    // What follows the word is not looked at: in "[truex]" the array reports the x.
    bool match(const char* rest)
    {
        for (; *rest != 0; ++rest, ++pos)
            if (pos >= end || *pos != static_cast<unsigned char>(*rest))
                return false;
        return true;
    }

    // Here depth is the level of the container holding the value, so a nested object or array gets
    // depth + 1.
    bool parseAny(juce::var& out, int depth)
    {
        skipBlanks();
        // Saved before the switch moves pos, so that errors point at the value's first character.
        // It also tells parseString which quote opened the text.
        const auto* origin = pos;
        if (pos >= end)
            return fail("Syntax error", origin);
        // Digits are tested before the switch because parseNumber expects pos on the first digit,
        // not after it.
        if (isDigit(pos, end))
            return parseNumber(out, false);
        switch (*pos++)
        {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"':
        case '\'':
        {
            juce::String text;
            if (!parseString(*origin, text))
                return false;
            out = text;
            return true;
        }
        case '-':
            // Blanks between the sign and the digits are allowed, so "- 5" reads as -5.
            skipBlanks();
            return parseNumber(out, true);
        case 't':
            if (match("rue"))
            {
                out = true;
                return true;
            }
            break;
        case 'f':
            if (match("alse"))
            {
                out = false;
                return true;
            }
            break;
        case 'n':
            if (match("ull"))
            {
                out = juce::var();
                return true;
            }
            break;
        default:
            break;
        }
        return fail("Syntax error", origin);
    }

    bool parseObject(juce::var& out, int depth)
    {
        // This check, with its twin in parseArray, bounds the recursion through parseAny. With
        // maxDepth 2, the third bracket of "[[[" arrives with depth 3 and is refused; pos - 1 is
        // that bracket.
        if (depth > maxDepth)
            return fail("Nested deeper than " + juce::String(maxDepth) + " levels", pos - 1);
        auto* object = new juce::DynamicObject();
        // The var takes a reference at once, so each early return below still releases the object.
        // The raw pointer stays usable for as long as out holds it.
        out = juce::var(object);
        // An object that never closes is reported just after its opening brace, not at the end of
        // the text.
        const auto* declaration = pos;
        for (;;)
        {
            skipBlanks();
            if (pos >= end)
                return fail("Unexpected EOF in object declaration", declaration);
            const auto* at = pos++;
            // Tested on every pass, also after a comma, which is how both "{}" and a trailing
            // comma are accepted.
            if (*at == '}')
                return true;
            // Names need double quotes, although parseAny also takes single-quoted texts as
            // values.
            if (*at != '"')
                return fail("Expected a property name in double-quotes", at);
            const auto* nameAt = pos;
            juce::String name;
            if (!parseString('"', name))
                return false;
            if (name.isEmpty())
                return fail("Invalid property name", nameAt);
            skipBlanks();
            if (pos >= end || *pos != ':')
                return fail("Expected ':'", pos);
            ++pos;
            juce::var value;
            if (!parseAny(value, depth))
                return false;
            const juce::Identifier key(name);
            // Only a new key can hit the limit. A key already present just has its value replaced,
            // so repeats are accepted however many there are.
            auto& properties = object->getProperties();
            // The framework looks every key up in a list, so many keys take quadratic time.
            if (properties.size() >= Stompdeck::Json::maxObjectKeys && !properties.contains(key))
                return fail(
                    "More than " + juce::String(Stompdeck::Json::maxObjectKeys) + " keys in one object", at);
            // With a repeated key the last value wins: {"a":1,"a":2} ends with a holding 2.
            properties.set(key, std::move(value));
            skipBlanks();
            if (pos < end && *pos == ',')
                ++pos;
            else if (pos < end && *pos == '}')
            {
                ++pos;
                return true;
            }
            else
                return fail("Expected ',' or '}'", pos);
        }
    }

    bool parseArray(juce::var& out, int depth)
    {
        if (depth > maxDepth)
            return fail("Nested deeper than " + juce::String(maxDepth) + " levels", pos - 1);
        // Elements gather in a local array and reach out only once the closing bracket is found,
        // so a failed array leaves out untouched.
        juce::Array<juce::var> elements;
        const auto* declaration = pos;
        for (;;)
        {
            skipBlanks();
            // Looked for before each element, so an empty array and a trailing comma both end
            // here.
            if (pos < end && *pos == ']')
            {
                ++pos;
                break;
            }
            if (pos >= end)
                return fail("Unexpected EOF in array declaration", declaration);
            juce::var value;
            if (!parseAny(value, depth))
                return false;
            elements.add(std::move(value));
            skipBlanks();
            if (pos < end && *pos == ',')
                ++pos;
            else if (pos < end && *pos == ']')
            {
                ++pos;
                break;
            }
            else
                return fail("Expected ',' or ']'", pos);
        }
        out = std::move(elements);
        return true;
    }

    static int hexDigit(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads exactly four digits and leaves pos after them: "00e9" builds 0, 0, 0xE, 0xE9. On
    // failure pos stays at the character that is not a digit, or at the end.
    bool readHex4(juce::uint32& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i, ++pos)
        {
            const int digit = pos < end ? hexDigit(*pos) : -1;
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<juce::uint32>(digit);
        }
        return true;
    }

    // Expects pos just after the opening quote. Only the same kind of quote closes the text, so
    // the other kind can stand inside it unescaped.
    bool parseString(unsigned char quote, juce::String& text)
    {
        // Every branch below adds complete UTF-8 sequences, so the conversion at the closing quote
        // gets well-formed bytes.
        juce::MemoryOutputStream out;
        while (pos < end)
        {
            const unsigned char c = *pos;
            if (c == quote)
            {
                ++pos;
                text = juce::String::fromUTF8(static_cast<const char*>(out.getData()),
                                              static_cast<int>(out.getDataSize()));
                return true;
            }
            if (c == '\\')
            {
                // Kept so that a bad unicode escape is reported at its 'u', wherever the digits
                // went wrong.
                const auto* escape = ++pos;
                if (pos >= end)
                    break;
                switch (*pos)
                {
                case 'a':
                    out.writeByte('\a');
                    break;
                case 'b':
                    out.writeByte('\b');
                    break;
                case 'f':
                    out.writeByte('\f');
                    break;
                case 'n':
                    out.writeByte('\n');
                    break;
                case 'r':
                    out.writeByte('\r');
                    break;
                case 't':
                    out.writeByte('\t');
                    break;
                case 'u':
                {
                    ++pos;
                    juce::uint32 code = 0;
                    if (!readHex4(code))
                        return fail("Syntax error in unicode escape sequence", escape);
                    // An escaped NUL is refused here; otherwise appendCodePoint would turn it into
                    // U+FFFD.
                    if (code == 0)
                        return fail("Unexpected EOF in string constant", pos);
                    // The second half of a pair needs six more bytes, a backslash, 'u' and four
                    // digits, hence the test for 6.
                    if (code >= 0xD800 && code <= 0xDBFF && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u')
                    {
                        const auto* mark = pos;
                        pos += 2;
                        juce::uint32 low = 0;
                        if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        else
                            pos = mark;
                    }
                    appendCodePoint(out, code);
                    // readHex4 has already moved past the digits, so the shared ++pos below would
                    // swallow the next character.
                    continue;
                }
                default:
                    // Any other escaped character stands for itself, quotes and backslash included.
                    if (*pos >= 0x80)
                        continue;
                    out.writeByte(static_cast<char>(*pos));
                    break;
                }
                ++pos;
                continue;
            }
            juce::uint32 code = 0;
            const int length = decodeUtf8(pos, end, code);
            if (length == 0)
            {
                // One replacement per bad byte, then decoding resumes at the very next byte, so
                // valid characters after it are kept.
                appendCodePoint(out, 0xFFFD);
                ++pos;
            }
            else
            {
                out.write(pos, static_cast<size_t>(length));
                pos += length;
            }
        }
        return fail("Unexpected EOF in string constant", end);
    }

    static bool isDigit(const unsigned char* p, const unsigned char* limit)
    {
        return p < limit && *p >= '0' && *p <= '9';
    }

    // The sign has been consumed by the caller and arrives as negative. Text with a fraction or
    // exponent becomes a double; a plain integer becomes int, int64 or double depending on its
    // size.
    bool parseNumber(juce::var& out, bool negative)
    {
        // The framework would read any character after a minus sign as a digit.
        if (!isDigit(pos, end))
            return fail("Syntax error in number", pos);
        const auto* digits = pos;
        while (isDigit(pos, end))
            ++pos;
        if (pos < end && (*pos == '.' || *pos == 'e' || *pos == 'E'))
        {
            // As far as the framework's readDoubleValue reads: a fraction, then an exponent only
            // when it has digits.
            if (*pos == '.')
                for (++pos; isDigit(pos, end);)
                    ++pos;
            if (pos < end && (*pos == 'e' || *pos == 'E'))
            {
                const auto* exponent = pos++;
                if (pos < end && (*pos == '+' || *pos == '-'))
                    ++pos;
                const auto* exponentDigits = pos;
                while (isDigit(pos, end))
                    ++pos;
                // An exponent without digits is handed back: "[2e]" reads 2 as a double, and the
                // array then fails at the 'e'.
                if (pos == exponentDigits)
                    pos = exponent;
            }
            // Copied because strtod needs a terminated string and could otherwise read beyond the
            // number, or beyond the buffer.
            const std::string literal(reinterpret_cast<const char*>(digits),
                                      static_cast<size_t>(pos - digits));
            const double value = std::strtod(literal.c_str(), nullptr); // may be inf; callers saturate
            out = negative ? -value : value;
            return true;
        }
        // Integers check what follows them, so "[15x]" fails here as a bad number, while in
        // "[1.5x]" the array reports the x.
        if (pos < end && blankAt(pos) == 0 && *pos != ',' && *pos != '}' && *pos != ']')
            return fail("Syntax error in number", pos);

        // Leading zeros must not count towards the length test below. The last digit is always
        // kept, so "0007" becomes "7" and "000" becomes "0".
        const auto* significant = digits;
        while (significant + 1 < pos && *significant == '0')
            ++significant;
        // Eighteen digits reach at most 999999999999999999, well inside int64, so neither the loop
        // nor the negation can overflow.
        if (pos - significant <= 18)
        {
            juce::int64 value = 0;
            for (const auto* p = significant; p < pos; ++p)
                value = value * 10 + (*p - '0');
            if (negative)
                value = -value;
            // 2147483647 is stored as int and 2147483648 as int64. The type matters to
            // readObjectOfFormat, which accepts only an int.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                out = static_cast<int>(value);
            else
                out = value;
            return true;
        }
        // From 19 digits on the value becomes a double, even where int64 could hold it, as with
        // 1000000000000000000, and may lose precision.
        const std::string literal(reinterpret_cast<const char*>(significant),
                                  static_cast<size_t>(pos - significant));
        const double value = std::strtod(literal.c_str(), nullptr);
        out = negative ? -value : value;
        return true;
    }
};
} // namespace

namespace Stompdeck::Json
{
juce::String Reading::describe() const
{
    if (ok() || line == 0)
        return error;
    return "line " + juce::String(line) + ", column " + juce::String(column) + ": " + error;
}

Reading read(const void* data, size_t size, int maxDepth)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr)
        size = 0;
    // Declared at this level because bytes may point into it until the parser has finished.
    juce::MemoryBlock decoded;
    if (size >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
    {
        decoded = utf16ToUtf8(bytes, size, bytes[0] == 0xFE);
        bytes = static_cast<const unsigned char*>(decoded.getData());
        size = decoded.getSize();
    }
    else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3, size -= 3; // byte-order mark
    }
    // Must come after the UTF-16 conversion, since ASCII characters in UTF-16 contain zero bytes
    // and the text would be cut at the first of them. The size test keeps memchr away from a null
    // pointer.
    if (const auto* nul = size > 0 ? std::memchr(bytes, 0, size) : nullptr)
        size = static_cast<size_t>(static_cast<const unsigned char*>(nul) - bytes); // the text ends there
    return Parser(bytes, size, maxDepth).readDocument();
}

std::optional<juce::var> readObjectOfFormat(const void* data, size_t size, int maxDepth, int format,
                                            juce::String& problem)
{
    // Cleared first, so a reason left from an earlier call does not survive a success.
    problem = {};
    if (size == 0)
        return (problem = "it is empty"), std::nullopt;
    auto reading = read(data, size, maxDepth);
    if (!reading.ok())
        return (problem = "it is not JSON (" + reading.describe() + ")"), std::nullopt;
    // read() also accepts an array at the top level, so success there does not yet mean an object.
    if (reading.value.getDynamicObject() == nullptr || reading.value.isArray())
        return (problem = "it is not a JSON object"), std::nullopt;
    // The reference may point into reading.value, so it is used up before the value is moved out
    // below. A missing key gives void, which is not an int; "format": 2.0 fails too, being a
    // double.
    const auto& number = Convert::get(reading.value, "format");
    if (!number.isInt() || static_cast<int>(number) != format)
        return (problem = "it is not of format " + juce::String(format)), std::nullopt;
    return std::move(reading.value);
}

juce::var parse(const void* data, size_t size, int maxDepth)
{
    // The reason for a refusal is lost here; callers that must report it need read().
    return read(data, size, maxDepth).value;
}

juce::var parse(const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toRawUTF8();
    return parse(utf8, std::strlen(utf8), maxDepth);
}

// Tests the bytes exactly as given: a NUL is a valid character here and does not end the check,
// whereas read() stops at one. Zero bytes count as valid, even with a null pointer.
bool isUtf8(const void* data, size_t size)
{
    if (data == nullptr)
        return size == 0;
    const auto* p = static_cast<const unsigned char*>(data);
    const auto* end = p + size;
    juce::uint32 code = 0;
    while (p < end)
    {
        const int length = decodeUtf8(p, end, code);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool readFileUpTo(const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes)
{
    return Files::readUpTo(file, limit, bytes) == Files::ReadProblem::none;
}
} // namespace Stompdeck::Json
