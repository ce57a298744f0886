// Saving a file at a place the user chose (the P-state times export, the About page's debug log): any
// path length, every write and the close checked, and never a half-written file, nor a file anywhere but in
// the folder the user chose. The program runs with administrator rights and the folder may be anyone's, so
// the save holds that folder, checked by its handle to be the folder asked for and no link (CUserFileSave),
// and works only inside it.
#ifndef TARNWICK_APP_USERFILE_H
#define TARNWICK_APP_USERFILE_H

#include <string>

// How a save ended. Each of the Folder... results means that nothing was saved anywhere.
enum class SaveResult {
    Saved,            // the file holds exactly the bytes
    NotWritten,       // no such folder, or the file could not be made, written or put in the target's place
    FolderIsLink,     // the folder, or one on the way to it, is a link (a junction or symbolic link)
    FolderOtherWay,   // the path reaches the folder by another way than the folder's own path, with no link on
                      // the way (a mapped network drive, a drive made with SUBST)
    FolderMoved,      // the folder was put aside or replaced while the file was written
};

// The full, clean form of a path the user gave (GetFullPathNameW takes any length).
std::wstring FullUserPath(const std::wstring& path);

// Saves the bytes as the file at path (made, or replaced whole); on any failure the file at path is as it
// was and nothing is left in the folder.
SaveResult SaveUserFile(const std::wstring& path, const std::string& bytes);

#endif
