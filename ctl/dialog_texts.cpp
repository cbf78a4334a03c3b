/*
 * Looks up the dialog's own wording in the compiled-in template kMainDialog and string table
 * kStringTable, each by a linear scan. A label is found by its place in the template, as the
 * static item just before the control. A group title is found by which group box's rectangle holds
 * the control's top-left corner. Value texts come through the value tables' string ids.
 */
#include "dialog_texts.h"

#include "res/dialogs.h"
#include "res/resource.h"
#include "res/strings.h"
#include "res/values/value_tables.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace
{

std::string LoadString(UINT id)
{
    // An id absent from the table gives an empty string, so a missing text prints as nothing
    // rather than failing.
    for (std::size_t i = 0; i < kStringCount; ++i)
        if (kStringTable[i].nID == id)
            return kStringTable[i].lpsz;
    return {};
}

std::string Trimmed(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

int ItemOf(int controlId)
{
    for (int i = 0; i < kMainDialog.nItems; ++i)
        if (kMainDialog.pItems[i].id == controlId)
            return i;
    return -1;
}

bool IsGroupBox(const AFX_DLGITEM& item)
{
    return std::string_view(item.lpszClass) == "button" && (item.style & 0x0F) == BS_GROUPBOX;
}

} // namespace

std::string DialogLabel(int controlId)
{
    // A label comes just before the control it names in the template, as for a mnemonic.
    const int item = ItemOf(controlId);
    // Both -1 (no such control) and 0 (the first item, with nothing before it) yield no label.
    if (item <= 0)
        return {};
    const AFX_DLGITEM& label = kMainDialog.pItems[item - 1];
    if (std::string_view(label.lpszClass) != "static" || !label.lpszText)
        return {};
    return Trimmed(label.lpszText);
}

std::string DialogGroupTitle(int controlId)
{
    const int item = ItemOf(controlId);
    if (item < 0)
        return {};
    const AFX_DLGITEM& control = kMainDialog.pItems[item];
    for (int i = 0; i < kMainDialog.nItems; ++i)
    {
        const AFX_DLGITEM& box = kMainDialog.pItems[i];
        // Only the control's top-left corner is tested, against a half-open rectangle. The first
        // titled box in template order that holds it wins, so boxes with an empty title are passed
        // over.
        if (IsGroupBox(box) && box.lpszText && *box.lpszText && control.x >= box.x &&
            control.y >= box.y && control.x < box.x + box.cx && control.y < box.y + box.cy)
            return Trimmed(box.lpszText);
    }
    return {};
}

std::string NodeTypeText(UINT nodeType)
{
    if (const SValueName* row = FindNodeType(nodeType))
        return LoadString(row->StringId);
    // An unlisted node type, say 9, is written through UNKNOWN_NODE_TYPE_FORMAT; snprintf cuts the
    // text at 32 bytes rather than overrun.
    char text[32];
    std::snprintf(text, sizeof text, UNKNOWN_NODE_TYPE_FORMAT, nodeType);
    return text;
}

std::string AdapterTypeText(UINT adapterType)
{
    return LoadString(FindAdapterType(adapterType).StringId);
}
