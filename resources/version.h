// The version numbers of the program file, in one place for its resources.
#pragma once

#define FT_VERSION_BINARY 1, 0, 0, 19
#define FT_FILE_VERSION_TEXT "1.0.0.19"
#define FT_PRODUCT_VERSION_TEXT "1.0.0.0"
#define FT_TITLE_TEXT "VARELUMEN DMX512 Interface Compiler"
#define FT_COMPANY_TEXT "VARELUMEN Lichttechnik GmbH"
#define FT_COPYRIGHT_TEXT "Copyright (C) 2008 VARELUMEN Lichttechnik GmbH"
