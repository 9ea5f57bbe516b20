#pragma once
// A dialog of the model as the display module takes it: each direct child by its control kind,
// with its texts, items, columns and tab stops, and windows of no standard kind (the chart)
// painted onto a raster canvas and handed over as pixels.
//
// The description is made anew on every round of the modal loop. The module copies what it
// keeps, so each description reuses the storage of the one before: an open dialog holds one
// description's worth of texts, however long it stays open.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/UiModuleInterface.h"

class CDialog;

class CDialogDescription
{
public:
    // The dialog as it is now. The result and everything it points to stay valid until the next
    // call. A canvas is repainted only when it asks to be or its size changed.
    const ZunaUiDialog& Describe(CDialog& dialog);

    // The texts the latest description holds, the caption aside.
    size_t StoredTextCount() const { return m_strings.size(); }

private:
    // The picture of a window that the library paints, kept until the window asks to be repainted.
    struct SCanvasPicture
    {
        CSize size;
        std::vector<uint32_t> pixels;
        uint32_t revision = 0;
    };

    const char* Text(const std::string& ansi);
    ZunaUiItem Item(std::vector<std::string> texts, uint32_t state, int depth = 0, uint64_t handle = 0);
    void DescribeTree(CTreeCtrl& tree, HTREEITEM first, int depth, std::vector<ZunaUiItem>& items);
    ZunaUiControl DescribeControl(const CDialog& dialog, CWnd& w, std::map<HWND, SCanvasPicture>& kept);
    static void Paint(CWnd& w, SCanvasPicture& picture);

    std::map<HWND, SCanvasPicture> m_pictures;
    std::string m_caption;
    std::shared_ptr<const CIcon> m_icon; // held while the description points into it
    // Deques: a pointer handed out stays where it is while the description grows.
    std::deque<std::string> m_strings;
    std::deque<std::vector<const char*>> m_textLists;
    std::deque<std::vector<ZunaUiItem>> m_itemLists;
    std::deque<std::vector<ZunaUiColumn>> m_columnLists;
    std::deque<std::vector<int32_t>> m_tabStopLists; // and tick marks
    std::vector<ZunaUiControl> m_controls;
    ZunaUiDialog m_dialog{};
};
