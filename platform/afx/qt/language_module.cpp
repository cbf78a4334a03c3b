/*
 * Builds a CLanguageModule from a module file's JSON. Parse first rejects the file as a whole on
 * its size, its encoding, its JSON shape, its program name or its format number. It then runs
 * CLanguageReader over dialogs, strings, the window menu and messages, in that order. Each item is
 * checked against the program's own resources; one that does not fit is recorded in the problems
 * and skipped, and does not fail the file. Texts are copied in through Keep, and the tables point
 * into that storage. Dialogs are copies of the program's templates in which only captions, sizes,
 * control texts and control rectangles are replaced.
 */
#include "platform/afx/qt/language_module.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <array>

namespace
{
// The longest text one item may hold.
constexpr qsizetype kTextLimit = 1024;
// Dialog units beyond this place a control off any screen.
constexpr int kUnitLimit = 2000;

bool IsUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The whole buffer is decoded in one call, and hasError reports whether any byte sequence in
    // it was invalid.
    return !decoder.hasError();
}

// Line ends and tabs (a menu item's key) are the only control characters a text may hold.
std::optional<std::string> TextOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString s = value.toString();
    // The limit counts QString units, which are UTF-16 code units, not bytes.
    if (s.size() > kTextLimit)
        return std::nullopt;
    for (const QChar c : s)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f)
            return std::nullopt;
    return s.toStdString();
}

std::optional<int> IntOf(const QJsonValue& value, int nMin, int nMax)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // A value must be a whole number within the inclusive range: with a range of 0 to 2000, 12.0
    // gives 12, while 12.5 and 2001 give nothing.
    if (d != static_cast<double>(static_cast<long long>(d)) || d < nMin || d > nMax)
        return std::nullopt;
    return static_cast<int>(d);
}

size_t CountPlaceholders(std::string_view text)
{
    size_t n = 0;
    // The search resumes past each match, so "%s%s" counts as two placeholders.
    for (size_t at = text.find("%s"); at != std::string_view::npos; at = text.find("%s", at + 2))
        ++n;
    return n;
}
} // namespace

// Fills a module from its JSON, item by item; what does not fit is named, not taken.
class CLanguageReader
{
public:
    CLanguageReader(CLanguageModule& m, const AFX_MODULE_RESOURCES& own) : m_m(m), m_own(own) {}

    void ReadDialogs(const QJsonValue& value)
    {
        // A missing or non-array value reads as an empty array, so the module simply gets no
        // dialogs.
        for (const QJsonValue& v : value.toArray())
            ReadDialog(v.toObject());
        // The table is filled only after every dialog is in the deque; a deque does not move its
        // elements when it grows, so these pointers stay valid.
        for (const AFX_DLGTEMPLATE& t : m_m.m_dialogs)
            m_m.m_dialogTable.push_back(&t);
    }

    void ReadStrings(const QJsonValue& value)
    {
        for (const QJsonValue& v : value.toArray())
        {
            const QJsonObject o = v.toObject();
            const std::optional<int> id = IntOf(o["id"], 0, 0xFFFF);
            const std::optional<std::string> text = TextOf(o["text"]);
            // A missing or non-integer id, an id the program has no string for, or a text with
            // forbidden characters all reject the entry.
            if (!id || !text || !OwnString(static_cast<UINT>(*id)))
            {
                Problem("string " + Name(o["id"]) + ": not a string of the program, or no text");
                continue;
            }
            m_m.m_strings.push_back({static_cast<UINT>(*id), m_m.Keep(*text)});
        }
    }

    void ReadWindowMenu(const QJsonValue& value)
    {
        const QJsonObject o = value.toObject();
        for (const auto& [key, nID] : {std::pair{"move", SC_MOVE}, std::pair{"close", SC_CLOSE}})
        {
            // An absent key is not a problem at this point; the gap check reports it as missing.
            if (!o.contains(key))
                continue;
            if (const std::optional<std::string> text = TextOf(o[key]))
                m_m.m_menuTexts.push_back({nID, m_m.Keep(*text)});
            else
                Problem(std::string("window menu ") + key + ": not a text");
        }
    }

    void ReadMessages(const QJsonValue& value)
    {
        for (const QJsonValue& v : value.toArray())
        {
            const QJsonObject o = v.toObject();
            const std::optional<std::string> source = TextOf(o["source"]);
            const std::optional<std::string> text = TextOf(o["text"]);
            // The source must be non-empty and hold at most one "%s", and the translation the same
            // number: "Cannot open %s" may become "Kann %s nicht öffnen", but not a translation
            // without "%s".
            if (!source || !text || source->empty() || CountPlaceholders(*source) > 1 ||
                CountPlaceholders(*source) != CountPlaceholders(*text))
            {
                Problem("message " + Name(o["source"]) + ": no text, or its %s do not match");
                continue;
            }
            m_m.m_messages.push_back({*source, *text});
        }
    }

private:
    void ReadDialog(const QJsonObject& o)
    {
        const std::optional<int> id = IntOf(o["id"], 0, 0xFFFF);
        const AFX_DLGTEMPLATE* own = id ? OwnDialog(static_cast<UINT>(*id)) : nullptr;
        // When the same id appears twice, the first entry is kept and the later one is reported.
        if (own == nullptr || HasDialog(own->nID))
        {
            Problem("dialog " + Name(o["id"]) + ": not a dialog of the program, or twice");
            return;
        }
        const std::string dialog = "dialog " + std::to_string(own->nID);
        // Starting from the program's template keeps the program's pointers in every field left
        // unchanged, which is how the gap check tells that a caption or control was not
        // translated.
        AFX_DLGTEMPLATE t = *own;
        if (o.contains("caption"))
        {
            if (const std::optional<std::string> caption = TextOf(o["caption"]))
                t.lpszCaption = m_m.Keep(*caption);
            else
                Problem(dialog + ": the caption is not a text");
        }
        if (o.contains("size"))
        {
            const QJsonArray size = o["size"].toArray();
            // A missing element reads as undefined and gives no value; the size test below also
            // rejects arrays longer than two.
            const std::optional<int> cx = IntOf(size.at(0), 1, kUnitLimit);
            const std::optional<int> cy = IntOf(size.at(1), 1, kUnitLimit);
            if (size.size() == 2 && cx && cy)
            {
                t.cx = static_cast<short>(*cx);
                t.cy = static_cast<short>(*cy);
            }
            else
            {
                Problem(dialog + ": the size is not two dialog units");
            }
        }
        // Each dialog gets its own copy of the program's controls, which ReadControl overwrites in
        // place. Nothing is added to this vector afterwards, so items.data() stays valid, and the
        // deque keeps every earlier dialog's vector in place.
        std::vector<AFX_DLGITEM>& items =
            m_m.m_items.emplace_back(own->pItems, own->pItems + own->nItems);
        for (const QJsonValue& v : o["controls"].toArray())
            ReadControl(dialog, v.toObject(), items);
        t.pItems = items.data();
        m_m.m_dialogs.push_back(t);
    }

    // A control is named by its place in the template and its id, which must both match the
    // program's: the module changes what a control says and where it sits, not what it is.
    void ReadControl(const std::string& dialog, const QJsonObject& o,
                     std::vector<AFX_DLGITEM>& items)
    {
        // For a dialog with no controls the upper bound is -1, so every index is rejected.
        const std::optional<int> index = IntOf(o["index"], 0, static_cast<int>(items.size()) - 1);
        const std::optional<int> id = IntOf(o["id"], -1, 0xFFFF);
        const std::string control = dialog + " control " + Name(o["index"]);
        // A control whose program text is null holds no text, so the module may not give it one.
        if (!index || !id || items[static_cast<size_t>(*index)].id != *id ||
            items[static_cast<size_t>(*index)].lpszText == nullptr)
        {
            Problem(control + ": no control of that place and id holds a text");
            return;
        }
        const std::optional<std::string> text = TextOf(o["text"]);
        if (!text)
        {
            Problem(control + ": no text");
            return;
        }
        // The changes are made on a copy, so a bad rect leaves the whole control, its text
        // included, as the program's.
        AFX_DLGITEM item = items[static_cast<size_t>(*index)];
        item.lpszText = m_m.Keep(*text);
        if (o.contains("rect"))
        {
            const QJsonArray r = o["rect"].toArray();
            // Positions may start at 0, but width and height must be at least 1.
            std::array<std::optional<int>, 4> v{
                IntOf(r.at(0), 0, kUnitLimit), IntOf(r.at(1), 0, kUnitLimit),
                IntOf(r.at(2), 1, kUnitLimit), IntOf(r.at(3), 1, kUnitLimit)};
            if (r.size() != 4 || !v[0] || !v[1] || !v[2] || !v[3])
            {
                Problem(control + ": the rect is not four dialog units");
                return;
            }
            item.x = static_cast<short>(*v[0]);
            item.y = static_cast<short>(*v[1]);
            item.cx = static_cast<short>(*v[2]);
            item.cy = static_cast<short>(*v[3]);
        }
        items[static_cast<size_t>(*index)] = item;
    }

    const AFX_DLGTEMPLATE* OwnDialog(UINT nID) const
    {
        for (size_t i = 0; i < m_own.nDialogs; ++i)
            if (m_own.pDialogs[i]->nID == nID)
                return m_own.pDialogs[i];
        return nullptr;
    }
    bool HasDialog(UINT nID) const
    {
        for (const AFX_DLGTEMPLATE& t : m_m.m_dialogs)
            if (t.nID == nID)
                return true;
        return false;
    }
    bool OwnString(UINT nID) const
    {
        for (size_t i = 0; i < m_own.nStrings; ++i)
            if (m_own.pStrings[i].nID == nID)
                return true;
        return false;
    }
    // Used only in problem lines: a number is cut to an integer and a string to 40 units and
    // quoted, so a malformed entry still gets a short name.
    static std::string Name(const QJsonValue& v)
    {
        if (v.isDouble())
            return std::to_string(static_cast<long long>(v.toDouble()));
        if (v.isString())
            return "\"" + v.toString().left(40).toStdString() + "\"";
        return "?";
    }
    void Problem(std::string text) { m_m.m_problems.push_back(std::move(text)); }

    CLanguageModule& m_m;
    const AFX_MODULE_RESOURCES& m_own;
};

std::unique_ptr<CLanguageModule> CLanguageModule::Parse(std::string_view bytes,
                                                        std::string_view program,
                                                        const AFX_MODULE_RESOURCES& own,
                                                        std::string& error)
{
    // The size is checked before any decoding, so an oversized file is never scanned.
    if (bytes.size() > AFX_LANGUAGE_FILE_LIMIT)
    {
        error = "larger than a language module may be";
        return nullptr;
    }
    if (!IsUtf8(bytes))
    {
        error = "not UTF-8";
        return nullptr;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
    {
        error = "not a JSON object";
        return nullptr;
    }
    const QJsonObject root = doc.object();
    // The program name must match exactly; a missing or non-string value reads as an empty
    // QString.
    if (root["program"].toString().toStdString() != program)
    {
        error = "a module of another program";
        return nullptr;
    }
    // A missing or out-of-range format gives an empty optional, which never equals the expected
    // version.
    if (IntOf(root["format"], 0, 1000) != AFX_LANGUAGE_FORMAT)
    {
        error = "a module of another format version";
        return nullptr;
    }
    std::unique_ptr<CLanguageModule> m(new CLanguageModule);
    m->m_strLanguage = root["language"].toString().left(16).toStdString();
    CLanguageReader reader(*m, own);
    reader.ReadDialogs(root["dialogs"]);
    reader.ReadStrings(root["strings"]);
    reader.ReadWindowMenu(root["windowMenu"]);
    reader.ReadMessages(root["messages"]);
    // Built only after all four readers have finished, because the data() pointers of these
    // vectors would move if the vectors were still growing.
    m->m_resources = {m->m_dialogTable.data(),
                      m->m_dialogTable.size(),
                      m->m_strings.data(),
                      m->m_strings.size(),
                      nullptr,
                      0};
    return m;
}

LPCSTR CLanguageModule::Keep(std::string text)
{
    // A deque does not move its strings as it grows, so every pointer returned earlier stays valid
    // for the life of the module.
    return m_texts.emplace_back(std::move(text)).c_str();
}

LPCSTR CLanguageModule::FindMenuText(UINT nID) const
{
    for (const AFX_STRINGENTRY& e : m_menuTexts)
        if (e.nID == nID)
            return e.lpsz;
    return nullptr;
}

// Entries are tried in file order, and the first one that matches wins.
std::optional<std::string> CLanguageModule::FindMessage(std::string_view text) const
{
    for (const AFX_MESSAGEENTRY& e : m_messages)
    {
        const size_t at = e.source.find("%s");
        if (at == std::string::npos)
        {
            if (e.source == text)
                return e.text;
            continue;
        }
        const std::string_view before = std::string_view(e.source).substr(0, at);
        const std::string_view after = std::string_view(e.source).substr(at + 2);
        // Source "Cannot open %s." against "Cannot open a.txt." gives before "Cannot open ", after
        // "." and middle "a.txt". The length test stops before and after from overlapping: source
        // "a%sa" cannot match "a".
        if (text.size() < before.size() + after.size() || !text.starts_with(before) ||
            !text.ends_with(after))
            continue;
        const std::string_view middle =
            text.substr(before.size(), text.size() - before.size() - after.size());
        // Put in by hand, never through a format function: the inserted text is the
        // program's, and the module's text is data.
        std::string result = e.text;
        // ReadMessages kept this entry only when its translation also holds exactly one "%s", so
        // find always succeeds here.
        result.replace(result.find("%s"), 2, middle);
        return result;
    }
    return std::nullopt;
}
