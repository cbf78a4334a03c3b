#include "platform/afx/resources.h"

#include "platform/afx/imagecache.h"

namespace
{
const AFX_MODULE_RESOURCES* g_pResources = nullptr;
}

void AfxSetModuleResources(const AFX_MODULE_RESOURCES* pResources)
{
    g_pResources = pResources;
}

const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nDialogs; ++i)
        if (g_pResources->pDialogs[i]->nID == nID)
            return g_pResources->pDialogs[i];
    return nullptr;
}

LPCSTR AfxFindString(UINT nID)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nStrings; ++i)
        if (g_pResources->pStrings[i].nID == nID)
            return g_pResources->pStrings[i].lpsz;
    return nullptr;
}

const AFX_IMAGERES* AfxFindImage(UINT nID, AfxResType type)
{
    if (g_pResources == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < g_pResources->nImages; ++i)
        if (g_pResources->pImages[i].nID == nID && g_pResources->pImages[i].type == type)
            return &g_pResources->pImages[i];
    return nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // One module per process; the handle only has to be non-null and the same everywhere.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

HICON LoadIcon(HINSTANCE, LPCSTR lpIconName)
{
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    const int cx = GetSystemMetrics(SM_CXICON);
    return CImageCache::Instance().Icon(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpIconName)),
                                        cx, cx);
}

HICON LoadImage(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    if (type == IMAGE_ICON)
        return CImageCache::Instance().Icon(id, cx ? cx : 32, cy ? cy : 32);
    if (type == IMAGE_CURSOR)
        return CImageCache::Instance().Cursor(id);
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR lpCursorName)
{
    if (!IS_INTRESOURCE(lpCursorName))
        return nullptr;
    return CImageCache::Instance().Cursor(
        static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpCursorName)));
}
