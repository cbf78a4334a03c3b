// The module's resources: dialog templates, string table and images, held as data by the
// program and handed to the layer once at start-up.
#pragma once

#include <cstddef>
#include <iterator>
#include "platform/afx/afxdefs.h"

// One control of a dialog template. Positions and sizes are in dialog units.
struct AFX_DLGITEM
{
    LPCSTR lpszClass; // "button", "static", "combobox" or a registered class name
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    int id; // -1 for none
    LPCSTR lpszText;
    UINT nImage; // image resource of SS_ICON and SS_BITMAP statics
};

struct AFX_DLGTEMPLATE
{
    UINT nID;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    LPCSTR lpszCaption;
    WORD nPointSize;
    WORD nWeight;
    BYTE bItalic;
    BYTE nCharSet;
    LPCSTR lpszFont;
    const AFX_DLGITEM* pItems;
    int nItems;
};

struct AFX_STRINGENTRY
{
    UINT nID;
    LPCSTR lpsz;
};

enum class AfxResType
{
    Icon,
    Bitmap,
    Cursor
};

// An image file (.ico, .bmp, .cur) embedded in the program.
struct AFX_IMAGERES
{
    UINT nID;
    AfxResType type;
    const unsigned char* pData;
    std::size_t nSize;
};

struct AFX_MODULE_RESOURCES
{
    const AFX_DLGTEMPLATE* const* pDialogs;
    std::size_t nDialogs;
    const AFX_STRINGENTRY* pStrings;
    std::size_t nStrings;
    const AFX_IMAGERES* pImages;
    std::size_t nImages;
};

void AfxSetModuleResources(const AFX_MODULE_RESOURCES* pResources);
const AFX_MODULE_RESOURCES* AfxGetModuleResources();
// The resources of the user's language module, searched before the program's own item by
// item; null for none. The layer sets them once at start-up, before InitInstance.
void AfxSetLanguageResources(const AFX_MODULE_RESOURCES* pResources);
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
LPCSTR AfxFindString(UINT nID);
const AFX_IMAGERES* AfxFindImage(UINT nID, AfxResType type);

// Declared once at namespace scope by the program's resource file.
struct AFX_RESOURCE_REGISTRAR
{
    explicit AFX_RESOURCE_REGISTRAR(const AFX_MODULE_RESOURCES* p) { AfxSetModuleResources(p); }
};

// Icons and cursors from the module. Both stay loaded until the process ends.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
HICON LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int GetSystemMetrics(int nIndex);
