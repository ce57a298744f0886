// The glass window procedures that the class installers put on the controls (see AeroSubclass.h). Each
// reads the control's state from its "AeroAutoSubclass" property on every message; while the desktop is
// composed and the parent carries a state it repaints its control for glass, otherwise it passes every
// message unchanged to the previous procedure. WM_DESTROY and WM_NCDESTROY always detach the procedure,
// unless another one has been put on top of it since.
#ifndef TARNWICK_CONTROLS_GLASS_AEROPROCS_H
#define TARNWICK_CONTROLS_GLASS_AEROPROCS_H

#include <windows.h>

// Plain controls.
LRESULT CALLBACK AeroStaticProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroEditProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroComboBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroComboBoxExProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroIPAddressProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroListBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroHeaderProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroDateTimePickProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroTreeViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroProgressProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroUpDownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Buttons and track bars.
LRESULT CALLBACK AeroButtonProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AeroTrackBarProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The animation control, which plays its AVI clip itself on glass.
LRESULT CALLBACK AeroAnimateProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

#endif
