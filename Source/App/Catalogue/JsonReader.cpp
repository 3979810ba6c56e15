#include "Catalogue/JsonReader.h"

#include <cmath>
#include <limits>

namespace
{
class Parser
{
public:
    Parser(const unsigned char* begin, size_t size, int depthLimit)
        : pos(begin), end(begin + size), maxDepth(depthLimit)
    {
    }

    bool parseDocument(juce::var& result)
    {
        skipBlanks();
        if (!parseValue(result, 0))
            return false;
        skipBlanks();
        return pos == end;
    }

private:
    const unsigned char* pos;
    const unsigned char* end;
    int maxDepth;

    void skipBlanks()
    {
        while (pos < end && (*pos == ' ' || *pos == '\t' || *pos == '\n' || *pos == '\r'))
            ++pos;
    }

    bool literal(const char* word)
    {
        for (; *word != 0; ++word, ++pos)
            if (pos >= end || *pos != static_cast<unsigned char>(*word))
                return false;
        return true;
    }

    bool parseValue(juce::var& out, int depth)
    {
        if (pos >= end)
            return false;
        switch (*pos)
        {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"':
        {
            juce::String text;
            if (!parseString(text))
                return false;
            out = text;
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = juce::var();
            return literal("null");
        default:
            return parseNumber(out);
        }
    }

    bool parseObject(juce::var& out, int depth)
    {
        if (depth > maxDepth)
            return false;
        ++pos;
        auto* object = new juce::DynamicObject();
        out = juce::var(object);
        skipBlanks();
        if (pos < end && *pos == '}')
        {
            ++pos;
            return true;
        }
        for (;;)
        {
            skipBlanks();
            juce::String key;
            if (pos >= end || *pos != '"' || !parseString(key))
                return false;
            skipBlanks();
            if (pos >= end || *pos != ':')
                return false;
            ++pos;
            skipBlanks();
            juce::var value;
            if (!parseValue(value, depth))
                return false;
            if (key.isNotEmpty()) // no description key is empty, and identifiers cannot be
                object->setProperty(juce::Identifier(key), value);
            skipBlanks();
            if (pos >= end)
                return false;
            if (*pos == ',')
            {
                ++pos;
                continue;
            }
            if (*pos == '}')
            {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool parseArray(juce::var& out, int depth)
    {
        if (depth > maxDepth)
            return false;
        ++pos;
        juce::Array<juce::var> elements;
        skipBlanks();
        if (pos < end && *pos == ']')
        {
            ++pos;
            out = elements;
            return true;
        }
        for (;;)
        {
            skipBlanks();
            juce::var value;
            if (!parseValue(value, depth))
                return false;
            elements.add(std::move(value));
            skipBlanks();
            if (pos >= end)
                return false;
            if (*pos == ',')
            {
                ++pos;
                continue;
            }
            if (*pos == ']')
            {
                ++pos;
                out = std::move(elements);
                return true;
            }
            return false;
        }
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

    bool readHex4(juce::uint32& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i, ++pos)
        {
            if (pos >= end)
                return false;
            const int digit = hexDigit(*pos);
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<juce::uint32>(digit);
        }
        return true;
    }

    // Length of the valid UTF-8 sequence at p, or 0 when it is not one.
    static int utf8SequenceLength(const unsigned char* p, const unsigned char* limit)
    {
        const unsigned char c = *p;
        int length = 0;
        juce::uint32 minimum = 0, code = 0;
        if (c < 0x80)
            return 1;
        if ((c & 0xE0) == 0xC0)
            length = 2, minimum = 0x80, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, minimum = 0x800, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, minimum = 0x10000, code = c & 0x07;
        else
            return 0;
        if (limit - p < length)
            return 0;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
        return length;
    }

    static void appendCodePoint(juce::MemoryOutputStream& out, juce::uint32 code)
    {
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD; // a text cannot hold NUL or lone surrogates
        char buffer[8];
        const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor(static_cast<juce::juce_wchar>(code));
        juce::CharPointer_UTF8 writer(buffer);
        writer.write(static_cast<juce::juce_wchar>(code));
        out.write(buffer, bytes);
    }

    bool parseString(juce::String& text)
    {
        ++pos; // opening quote
        juce::MemoryOutputStream out;
        while (pos < end)
        {
            const unsigned char c = *pos;
            if (c == '"')
            {
                ++pos;
                text = juce::String::fromUTF8(static_cast<const char*>(out.getData()),
                                              static_cast<int>(out.getDataSize()));
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\')
            {
                if (++pos >= end)
                    return false;
                const unsigned char escape = *pos++;
                switch (escape)
                {
                case '"':
                    out.writeByte('"');
                    break;
                case '\\':
                    out.writeByte('\\');
                    break;
                case '/':
                    out.writeByte('/');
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
                    juce::uint32 code = 0;
                    if (!readHex4(code))
                        return false;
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
                    break;
                }
                default:
                    return false;
                }
                continue;
            }
            const int length = utf8SequenceLength(pos, end);
            if (length == 0)
            {
                appendCodePoint(out, 0xFFFD);
                ++pos;
            }
            else
            {
                out.write(pos, static_cast<size_t>(length));
                pos += length;
            }
        }
        return false;
    }

    bool parseNumber(juce::var& out)
    {
        const auto* start = pos;
        if (pos < end && *pos == '-')
            ++pos;
        const auto* digitsStart = pos;
        while (pos < end && *pos >= '0' && *pos <= '9')
            ++pos;
        if (pos == digitsStart || (*digitsStart == '0' && pos - digitsStart > 1))
            return false;
        bool isInteger = true;
        if (pos < end && *pos == '.')
        {
            isInteger = false;
            const auto* fraction = ++pos;
            while (pos < end && *pos >= '0' && *pos <= '9')
                ++pos;
            if (pos == fraction)
                return false;
        }
        if (pos < end && (*pos == 'e' || *pos == 'E'))
        {
            isInteger = false;
            ++pos;
            if (pos < end && (*pos == '+' || *pos == '-'))
                ++pos;
            const auto* exponent = pos;
            while (pos < end && *pos >= '0' && *pos <= '9')
                ++pos;
            if (pos == exponent)
                return false;
        }
        const std::string literalText(reinterpret_cast<const char*>(start), static_cast<size_t>(pos - start));
        if (isInteger && pos - digitsStart <= 18)
        {
            const auto value = std::stoll(literalText);
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                out = static_cast<int>(value);
            else
                out = static_cast<juce::int64>(value);
            return true;
        }
        out = std::strtod(literalText.c_str(), nullptr); // may be +-inf; callers saturate
        return true;
    }
};
} // namespace

namespace Stompdeck::Json
{
juce::var parse(const void* data, size_t size, int maxDepth)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes += 3, size -= 3; // byte-order mark
    juce::var result;
    Parser parser(bytes, size, maxDepth);
    if (!parser.parseDocument(result))
        return {};
    return result;
}

juce::var parse(const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toRawUTF8();
    return parse(utf8, std::strlen(utf8), maxDepth);
}
} // namespace Stompdeck::Json
