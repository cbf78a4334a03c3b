// Prints where a dialog template puts its controls, so that scripts click a button where the
// template has it: "dialog CX CY", then "ID X Y CX CY" per control, all in dialog units.
// Usage: dialog-rects TEMPLATE_ID
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "afx_testing.h"
#include "res/dialogs.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: dialog-rects TEMPLATE_ID\n");
        return 2;
    }
    // Measured with the window layer's own fonts and widgets, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const unsigned id = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    for (const AFX_DLGTEMPLATE* t : {&kMainDialog, &kAboutDialog})
    {
        if (t->nID != id)
            continue;
        std::printf("dialog %d %d\n", t->cx, t->cy);
        for (int i = 0; i < t->nItems; ++i)
        {
            const AFX_DLGITEM& c = t->pItems[i];
            // A combo box's template height includes its dropped list; what stands in the
            // dialog, and takes a click, is the closed field the layer makes.
            const bool combo = ::strcasecmp(c.lpszClass, "combobox") == 0;
            std::printf("%d %d %d %d %d\n", c.id, c.x, c.y, c.cx,
                        combo ? AfxClosedComboHeight(*t, c) : c.cy);
        }
        return 0;
    }
    std::fprintf(stderr, "dialog-rects: no template %s\n", argv[1]);
    return 1;
}
