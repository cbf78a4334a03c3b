#include "dialog_texts.h"

#include "res/dialogs.h"
#include "res/resource.h"
#include "res/strings.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace
{

// The dialog maps the record's constants to its string ids in netcfg/HostInfo.cpp and
// netcfg/AdapterList.cpp, inside the dialog class; these rows must say the same.
struct SIdRow
{
    UINT Value;
    UINT StringId;
};

const SIdRow NODE_TYPES[] = {
    {BROADCAST_NODETYPE, IDS_NODE_BROADCAST},
    {PEER_TO_PEER_NODETYPE, IDS_NODE_PEER_TO_PEER},
    {MIXED_NODETYPE, IDS_NODE_MIXED},
    {HYBRID_NODETYPE, IDS_NODE_HYBRID},
};

const SIdRow ADAPTER_TYPES[] = {
    {MIB_IF_TYPE_ETHERNET, IDS_TYPE_ETHERNET}, {MIB_IF_TYPE_TOKENRING, IDS_TYPE_TOKEN_RING},
    {MIB_IF_TYPE_FDDI, IDS_TYPE_FDDI},         {MIB_IF_TYPE_PPP, IDS_TYPE_PPP},
    {MIB_IF_TYPE_LOOPBACK, IDS_TYPE_LOOPBACK}, {MIB_IF_TYPE_SLIP, IDS_TYPE_SLIP},
};

std::string LoadString(UINT id)
{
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
        if (IsGroupBox(box) && box.lpszText && *box.lpszText && control.x >= box.x &&
            control.y >= box.y && control.x < box.x + box.cx && control.y < box.y + box.cy)
            return Trimmed(box.lpszText);
    }
    return {};
}

std::string NodeTypeText(UINT nodeType)
{
    for (const SIdRow& row : NODE_TYPES)
        if (row.Value == nodeType)
            return LoadString(row.StringId);
    // As the dialog shows a value it has no name for.
    char text[32];
    std::snprintf(text, sizeof text, "Unknown (%u)", nodeType);
    return text;
}

std::string AdapterTypeText(UINT adapterType)
{
    UINT id = IDS_TYPE_OTHER;
    for (const SIdRow& row : ADAPTER_TYPES)
        if (row.Value == adapterType)
            id = row.StringId;
    return LoadString(id);
}
