// CMFCVisualManager: the one drawing policy that the framework's tab controls, sheets and the program's
// own controls draw through. SetDefaultManager<T>() replaces the current instance by a new T (the
// previous one is deleted); GetInstance() returns the current one, creating the plain manager when none
// was set. The instance lives until it is replaced or the process ends. User-interface thread only.
#ifndef TARNWICK_AFX_CMFCVISUALMANAGER_H
#define TARNWICK_AFX_CMFCVISUALMANAGER_H

#include <windows.h>

#include <memory>

#include "platform/afx/gdi/CDC.h"
#include "platform/afx/gdi/CGdiObject.h"
#include "platform/afx/core/CObject.h"
#include "platform/afx/core/CRect.h"

class CWnd;
// The feature pack's tab control base; the tab drawing hooks receive the control being drawn.
class CMFCBaseTabCtrl;

class CMFCVisualManager : public CObject {
public:
    CMFCVisualManager();
    ~CMFCVisualManager() override;
    CMFCVisualManager(const CMFCVisualManager&) = delete;
    CMFCVisualManager& operator=(const CMFCVisualManager&) = delete;

    static CMFCVisualManager* GetInstance();
    template <class Manager>
    static void SetDefaultManager()
    {
        SetInstance(std::unique_ptr<CMFCVisualManager>(new Manager()));
    }
    // Back to the plain manager (created at the next GetInstance).
    static void DestroyInstance() { SetInstance(nullptr); }

    // Tab drawing: the area behind the tabs, the colours of the tab frames and the frame area.
    virtual void OnEraseTabsArea(CDC* dc, CRect rect, const CMFCBaseTabCtrl* tabs);
    virtual void GetTabFrameColors(const CMFCBaseTabCtrl* tabs, COLORREF& dark, COLORREF& black,
                                   COLORREF& highlight, COLORREF& face, COLORREF& darkShadow, COLORREF& light,
                                   CBrush*& faceBrush, CBrush*& blackBrush);
    // TRUE when the frame area was erased here; FALSE leaves it to the tab control.
    virtual BOOL OnEraseTabsFrame(CDC* dc, CRect rect, const CMFCBaseTabCtrl* tabs);
    // The brush of dialog backgrounds.
    virtual CBrush& GetDlgBackBrush(CWnd* dialog);

protected:
    CBrush m_brFace;
    CBrush m_brBlack;

private:
    static void SetInstance(std::unique_ptr<CMFCVisualManager> manager);
};

// The Office 2007 style manager of the feature pack. This stand-in keeps the system colours of the
// plain manager: the program's own manager derives from it and overrides what it draws differently.
class CMFCVisualManagerOffice2007 : public CMFCVisualManager {
};

#endif
