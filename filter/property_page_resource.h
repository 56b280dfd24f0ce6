// The identifiers of the property page's dialog (property_page.rc) and its controls, shared by
// the resource compiler and the page's code.
#ifndef QUILLFEN_FILTER_PROPERTY_PAGE_RESOURCE_H_
#define QUILLFEN_FILTER_PROPERTY_PAGE_RESOURCE_H_

#define IDD_QUILLFEN_PAGE 100

#define IDC_MODE 1001
#define IDC_BITRATE 1002
#define IDC_FILE 1003
#define IDC_BROWSE 1004
#define IDC_STATE 1005
#define IDC_TIME 1006
#define IDC_AMOUNT 1007
#define IDC_ERROR 1008

#endif  // QUILLFEN_FILTER_PROPERTY_PAGE_RESOURCE_H_
