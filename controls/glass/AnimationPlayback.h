// What the glass animation procedure keeps for one animation control while it plays the control's AVI
// clip itself: the clip's video stream and frame getter, its pace and frame count, the current play request,
// the frame thread that paces it, and the temporary copy of a clip taken from the resources. Allocated
// zero-filled at the first open request and kept in the control's AeroSubclassState until the control is
// destroyed. The frame thread reads only stopEvent, frameInterval, window and redrawMessage, and only posts
// messages; everything else changes on the control's thread while no frame thread runs.
#ifndef TARNWICK_CONTROLS_GLASS_ANIMATIONPLAYBACK_H
#define TARNWICK_CONTROLS_GLASS_ANIMATIONPLAYBACK_H

#include <windows.h>
#include <vfw.h>

struct AnimationPlayback {
    HDRAWDIB drawDib;
    PAVISTREAM stream;          // null when no clip is open
    PGETFRAME frameGetter;
    LONG frameInterval;         // milliseconds per frame; 0 while no clip has set it
    AVISTREAMINFOW streamInfo;  // its frame rectangle gives the frame's size
    COLORREF transparentColor;  // CLR_NONE when the clip has none
    HANDLE thread;
    HANDLE stopEvent;           // manual reset; ends the frame thread
    HWND window;
    DWORD frameCount;
    DWORD currentFrame;
    DWORD passes;
    UINT redrawMessage;
    DWORD fromFrame;
    DWORD toFrame;
    DWORD repeatCount;          // 0xFFFFFFFF: without end
    wchar_t tempFileName[MAX_PATH];
};

// Codes of the redraw message (wParam) to the animation procedure.
constexpr WPARAM RedrawStop = 2;          // end the frame thread
constexpr WPARAM RedrawNextFrame = 4;     // draw the current frame and advance (the frame thread's tick)
constexpr WPARAM RedrawCurrentFrame = 8;  // draw the current frame again (after WM_PAINT)
constexpr WPARAM RedrawClose = 16;        // close the clip and delete its temporary copy

// A temporary file ("aer" prefix, unique name) open for reading and writing, its name in fileName; 0 when
// it cannot be made.
HANDLE CreateTempAviFile(wchar_t (&fileName)[MAX_PATH]);
// The frame thread: posts RedrawNextFrame to the control at the clip's pace until stopEvent is set.
unsigned __stdcall AnimationFrameThread(void* playback);
// Sets the stop event, waits for the frame thread and closes both.
void StopAnimationThread(AnimationPlayback* playback);
// Closes the frame getter and the stream and deletes the temporary copy.
void CloseAnimationClip(AnimationPlayback* playback);

#endif
