#pragma once
/* The plain C interface between the library and a display module (libZunaPCmdUiFltk.so), which
 * the library loads at run time so that it links no toolkit itself. Only C types cross: the
 * library describes an open dialog as a flat list of controls, one record per control kind's
 * needs, and the module hands back what the user did as events. Text is UTF-8 on this side;
 * the library converts its own 8-bit text. Coordinates are pixels, a control's in its dialog's
 * client area, a dialog's in the screen.
 *
 * Every call may come from any thread; the module serialises them under one lock of its own,
 * except wakeUp, which only writes to a pipe. A module whose display broke answers every later
 * call with failure and never touches the display again. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZUNA_UI_MODULE_FILE "libZunaPCmdUiFltk.so"
#define ZUNA_UI_MODULE_ENTRY "ZunaUiModuleOpen"
#define ZUNA_UI_MODULE_VERSION 5u

enum ZunaUiKind
{
    ZUNA_UI_STATIC,
    ZUNA_UI_EDIT,
    ZUNA_UI_BUTTON,
    ZUNA_UI_DEFAULT_BUTTON,
    ZUNA_UI_CHECK_BOX,
    ZUNA_UI_RADIO,
    ZUNA_UI_GROUP_BOX,
    ZUNA_UI_DROP_DOWN_LIST,
    ZUNA_UI_DROP_DOWN_COMBO,
    ZUNA_UI_LIST_VIEW,
    ZUNA_UI_TRACKBAR,
    ZUNA_UI_PROGRESS,
    ZUNA_UI_TREE,
    ZUNA_UI_CANVAS, /* a window that the library paints: its picture comes as pixels */
    ZUNA_UI_HTML    /* a page of HTML (its text, in the page's own encoding) in a view that scrolls */
};

/* Control flags */
#define ZUNA_UI_VISIBLE 0x0001u
#define ZUNA_UI_ENABLED 0x0002u
#define ZUNA_UI_FOCUSED 0x0004u
#define ZUNA_UI_READ_ONLY 0x0008u   /* edit */
#define ZUNA_UI_MULTILINE 0x0010u   /* edit */
#define ZUNA_UI_PASSWORD 0x0020u    /* edit */
#define ZUNA_UI_VERTICAL 0x0040u    /* trackbar */
#define ZUNA_UI_CHECK_BOXES 0x0080u /* list view */
#define ZUNA_UI_NO_HEADER 0x0100u   /* list view */
#define ZUNA_UI_TAB_STOP 0x0200u  /* Tab stops at it (a radio group: at its checked button) */
#define ZUNA_UI_GROUP 0x0400u     /* starts a group, which runs to the next one: the arrow keys move within it */

/* Item states */
#define ZUNA_UI_ITEM_SELECTED 0x01u
#define ZUNA_UI_ITEM_CHECKED 0x02u
#define ZUNA_UI_ITEM_EXPANDED 0x04u /* tree */

/* Dialog flags */
#define ZUNA_UI_RESIZABLE 0x01u

/* An item of a combo box, list view or tree. A list view item has one text per column; tree
 * items come in pre-order, each with its depth (0 for a root) and its handle. */
typedef struct ZunaUiItem
{
    const char* const* texts;
    int32_t textCount;
    uint32_t state;
    int32_t depth;
    uint64_t handle;
} ZunaUiItem;

typedef struct ZunaUiColumn
{
    const char* heading;
    int32_t width;
} ZunaUiColumn;

typedef struct ZunaUiControl
{
    int32_t id;
    uint32_t kind; /* ZunaUiKind */
    int32_t x, y, width, height;
    uint32_t flags;
    const char* text;
    int32_t check;                      /* buttons: 0 unchecked, 1 checked, 2 indeterminate */
    int32_t minimum, maximum, position; /* trackbar, progress */
    int32_t selection;                  /* combo box: the selected item, -1 for none */
    const ZunaUiColumn* columns;
    int32_t columnCount;
    const ZunaUiItem* items;
    int32_t itemCount;
    /* Canvas: width × height pixels, top row first, each 0x00BBGGRR; the revision changes
     * whenever the picture does. */
    const uint32_t* pixels;
    uint32_t pixelsRevision;
    /* Multi-line edit: where the text after a tab goes, pixels from the control's left edge. */
    const int32_t* tabStops;
    int32_t tabStopCount;
    /* Static: the colour of its text, 0x00BBGGRR, or -1 for the standard one. */
    int32_t textColor;
    /* Trackbar: the positions of its tick marks besides its ends, in the range. */
    const int32_t* tics;
    int32_t ticCount;
} ZunaUiControl;

enum ZunaUiCursor
{
    ZUNA_UI_CURSOR_ARROW,
    ZUNA_UI_CURSOR_CROSS,
    ZUNA_UI_CURSOR_WAIT
};

/* An icon: width × height pixels, top row first, each 0xAABBGGRR (alpha in the high byte). */
typedef struct ZunaUiIcon
{
    const uint32_t* pixels; /* null: none */
    int32_t width, height;
} ZunaUiIcon;

typedef struct ZunaUiDialog
{
    const char* caption;
    int32_t width, height; /* client area */
    uint32_t flags;
    const ZunaUiControl* controls;
    int32_t controlCount;
    ZunaUiIcon icon; /* the window's small icon */
    /* A resizable dialog's smallest client area (the size it opened with): the module keeps the
     * window at least this large, whoever sizes it. */
    int32_t minimumWidth, minimumHeight;
} ZunaUiDialog;

enum ZunaUiEventType
{
    ZUNA_UI_EVENT_CLICK,        /* a button */
    ZUNA_UI_EVENT_TEXT,         /* an edit's or editable combo box's new text */
    ZUNA_UI_EVENT_SELECT,       /* combo box, list view: index; tree: handle */
    ZUNA_UI_EVENT_TOGGLE_CHECK, /* list view: index */
    ZUNA_UI_EVENT_EXPAND,       /* tree: handle, index 1 opened or 0 closed */
    ZUNA_UI_EVENT_POSITION,     /* trackbar: index is the new position */
    ZUNA_UI_EVENT_MOUSE,        /* canvas: index a ZunaUiMouse, x and y in the canvas, keys */
    ZUNA_UI_EVENT_CONTEXT_MENU, /* a right click on a control (id) or the dialog (id 0), x and y in the screen */
    ZUNA_UI_EVENT_FOCUS,        /* the user moved the focus to the control; index 1 when a press of the mouse
                                 * on it did (see below) */
    ZUNA_UI_EVENT_ESCAPE,
    ZUNA_UI_EVENT_CLOSE,        /* the window's close box */
    ZUNA_UI_EVENT_GEOMETRY      /* the client area now at x, y with width and height */
};

enum ZunaUiMouse
{
    ZUNA_UI_MOUSE_MOVE,
    ZUNA_UI_MOUSE_LEFT_DOWN,
    ZUNA_UI_MOUSE_LEFT_UP,
    ZUNA_UI_MOUSE_LEFT_DOUBLE,
    ZUNA_UI_MOUSE_RIGHT_DOWN,
    ZUNA_UI_MOUSE_RIGHT_UP
};

#define ZUNA_UI_KEY_LEFT 0x01u
#define ZUNA_UI_KEY_RIGHT 0x02u

typedef struct ZunaUiEvent
{
    uint32_t type; /* ZunaUiEventType */
    int32_t id;
    int32_t index;
    int32_t x, y, width, height;
    uint32_t keys;
    uint64_t handle;
    const char* text; /* valid during the sink call only */
} ZunaUiEvent;

typedef void (*ZunaUiEventSink)(void* context, const ZunaUiEvent* event);

/* Menu item flags */
#define ZUNA_UI_MENU_CHECKED 0x01u
#define ZUNA_UI_MENU_GRAYED 0x02u
#define ZUNA_UI_MENU_SEPARATOR 0x04u

/* A menu item's text may end in a tab and its accelerator text ("Help\tF1"). */
typedef struct ZunaUiMenuItem
{
    uint32_t flags;
    uint32_t command;
    const char* text;
    ZunaUiIcon icon; /* before the text */
} ZunaUiMenuItem;

/* Filter entries come as name and pattern pairs; the index counts them from 1. On success the
 * module writes the path (zero-terminated, cut to the buffer) and the chosen index. */
typedef struct ZunaUiFileRequest
{
    int32_t open;
    int32_t overwritePrompt;
    const char* title;
    const char* fileName;
    const char* const* filterNames;
    const char* const* filterPatterns;
    int32_t filterCount;
    int32_t filterIndex;
    char* path;
    size_t pathSize;
} ZunaUiFileRequest;

typedef struct ZunaUiHost
{
    void* context;
    void (*log)(void* context, const char* line);
} ZunaUiHost;

/* Dialogs are named by a key of the library's choosing. Functions returning int32_t give 0 when
 * the display is gone (or the key is unknown). */
typedef struct ZunaUiModule
{
    uint32_t version;
    /* openDialog and syncDialog: the description and everything it points to (texts, items,
     * columns, tab stops, pixels) are valid during the call only; the module copies what it
     * keeps, since the library reuses that storage for the next description. */
    /* Shows the dialog with the keyboard focus on its focused control; the owner (0: none) takes
     * no input until it closes, and has the keyboard back then. Tab and Shift+Tab move the focus
     * from tab stop to tab stop, the arrow keys within a group (onto a radio button: a click on
     * it), as the system's dialogs do. */
    int32_t (*openDialog)(uint64_t key, uint64_t owner, const ZunaUiDialog* dialog);
    /* Brings the widgets to the dialog's state (the control list may have changed shape). A press
     * of the mouse on a control that does not hold the focus comes first as a focus event (index
     * 1) and reaches the control only when the next sync gives it the focus; a sync that leaves
     * the focus elsewhere (a check on leaving a field refused the move) drops the press and its
     * release, so that the control neither opens nor clicks. */
    int32_t (*syncDialog)(uint64_t key, const ZunaUiDialog* dialog);
    /* Waits up to the time (or until wakeUp) for the user, then hands the dialog's events to the sink. */
    int32_t (*pumpDialog)(uint64_t key, int32_t timeoutMs, ZunaUiEventSink sink, void* context);
    void (*closeDialog)(uint64_t key);
    /* Reads what the dialog's window shows now: width × height pixels 0x00BBGGRR into the
     * buffer of pixelCount entries; 0 when it cannot. */
    int32_t (*captureDialog)(uint64_t key, uint32_t* pixels, size_t pixelCount, int32_t* width, int32_t* height);
    void (*wakeUp)(void);
    /* The answer (IDOK, IDCANCEL, ...) or 0 when the box could not be shown. The box stands
     * over the owner dialog (0: the dialog shown last), transient for it, and holds it as a
     * modal dialog does: what the user gives the owner meanwhile is not kept. The words of its
     * buttons come by answer (8 entries, IDOK to IDNO), where one is given and not empty. */
    int32_t (*messageBox)(uint64_t owner, const char* text, const char* caption, uint32_t type,
                          const char* const* buttonTexts);
    /* 1 chosen, 0 cancelled, -1 the display is gone. */
    int32_t (*fileDialog)(ZunaUiFileRequest* request);
    /* The command picked at the screen point, 0 for none. */
    uint32_t (*popupMenu)(const ZunaUiMenuItem* items, int32_t count, int32_t x, int32_t y);
    /* The mouse cursor over every dialog (a ZunaUiCursor), shown at once. */
    void (*setCursor)(uint32_t cursor);
    /* The font dialogs are drawn in, whose measures make the dialog units of templates: the
     * letters' average width (of "A".."Z" and "a".."z", rounded up from a half) and the line
     * height, in pixels; 0 when the display is gone. */
    int32_t (*dialogFont)(int32_t* averageWidth, int32_t* height);
    /* The width a control of the kind needs to show the whole text (a label with '&' marking
     * its mnemonic) within the height: a static text wraps at blanks; the other kinds break
     * lines only where the text does (a drop-down list's text is an item, shown in its field).
     * With height 0, the text's width on one line in the kind's font (an edit's: the text
     * font). 0 when the display is gone. */
    int32_t (*labelWidth)(uint32_t kind, const char* text, int32_t height);
} ZunaUiModule;

/* The module's one entry point: opens the display, or returns null (with the reason in the
 * buffer) when there is none or the version differs. */
typedef const ZunaUiModule* (*ZunaUiModuleOpenFunction)(uint32_t version, const ZunaUiHost* host, char* error,
                                                       size_t errorSize);

#ifdef __cplusplus
}
#endif
