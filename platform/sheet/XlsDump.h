#pragma once
#include <cstdio>

// The work of the .xls reading program (XlsRead): FreeXL opens the workbook and
// every cell that holds a value is written to `out` in the form XlsStream reads.
// It runs in a short-lived process of its own, since FreeXL cannot be trusted
// with a crafted file: what goes wrong there ends that process and nothing else.
//
// The stream, all numbers little-endian:
//   "QNXL", u8 version 1, u8 status (XlsStatus)
//   when Ok: u32 sheet count (1 or more), the sheet names (u32 length + UTF-8), then per
//   sheet u8 status and records until a zero tag:
//     tag 1: a text for the table (u32 length + UTF-8), numbered from 0
//     tag 2: a cell: u32 row, u16 column, u8 kind (XlsKind), then a double for
//            Number, else the u32 number of a text in the table
//   and "END!" after the last sheet.
enum XlsStatus : unsigned char { XlsOk = 0, XlsDamaged = 1, XlsProtected = 2, XlsTooLarge = 3, XlsTooManyCells = 4 };
enum XlsKind : unsigned char { XlsNumber = 1, XlsText = 2, XlsDate = 3, XlsDateTime = 4, XlsTime = 5 };

// FreeXL sets up every cell each sheet declares (its DIMENSIONS record) while it
// opens a workbook, whether the cells hold anything or not: about 70 ns a cell
// here, and the output is read cell by cell as declared. A workbook declaring
// more in all its sheets than two sheets of 65,536 rows by 256 columns (2.5 s
// of that) is too large (XlsTooManyCells), whatever it holds.
inline constexpr unsigned long long XlsMaxDeclaredCells = 1ULL << 25;

// The cells the sheets of the .xls workbook at `path` declare, read from the
// compound file before FreeXL sees it; -1 when the file cannot be followed that
// far (FreeXL judges it then).
long long xlsDeclaredCells(const char *path);

// 0 when the stream was written whole, whatever it says of the workbook.
int xlsDump(const char *path, std::FILE *out);
