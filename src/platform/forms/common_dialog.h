// The open and save dialogs (filled in below).
#pragma once
