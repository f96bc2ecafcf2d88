/* Files and folders below the fixed folder table; paths take either slash. */
#ifndef FILES_H
#define FILES_H

#include <stdio.h>
#include "kit_types.h"

typedef FILE FILE_T;

BOOL FolderGetFullPath(FOLDERLOC_T location, const char* relPath, char* buffer, U32 size);
BOOL FolderExists(FOLDERLOC_T location, const char* relPath);
/* 1 when the path is a folder that, with every symbolic link and "." or ".." resolved,
 * lies inside the location's own folder (not that folder itself). For names that come
 * from outside and must stay below their location. */
BOOL FolderExistsInside(FOLDERLOC_T location, const char* relPath);
BOOL FolderCreate(FOLDERLOC_T location, const char* relPath);
BOOL FolderCreateRecursive(FOLDERLOC_T location, const char* relPath);
BOOL FolderRemove(FOLDERLOC_T location, const char* relPath);
U64 FolderGetFreeSpace(FOLDERLOC_T location, const char* relPath);
BOOL FileExists(FOLDERLOC_T location, const char* name);
S32 FileSize(FOLDERLOC_T location, const char* name);
BOOL FileRename(FOLDERLOC_T oldLocation, const char* oldName, FOLDERLOC_T newLocation, const char* newName);
BOOL FileRemove(FOLDERLOC_T location, const char* name);
FILE_T* FileOpen(FOLDERLOC_T location, const char* name, const char* mode);
void FileClose(FILE_T* pFile);
U32 FileRead(FILE_T* pFile, void* pBuffer, U32 n);
U32 FileWrite(FILE_T* pFile, const void* pBuffer, U32 n);
char* FileGetString(FILE_T* pFile, char* pBuffer, U32 n);
void FilePutString(FILE_T* pFile, const char* text);
S32 FilePosition(FILE_T* pFile);
BOOL FileSeek(FILE_T* pFile, S32 offset, U32 origin);
BOOL FileIsEof(FILE_T* pFile);
BOOL FileFlush(FILE_T* pFile);
BOOL FileSync(FILE_T* pFile);

#endif /* FILES_H */
