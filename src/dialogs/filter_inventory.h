// The inventory of registered filters: friendly name, class identifier and
// component file of every filter the registry lists, gathered into list
// boxes by walking the registry only (nothing is loaded or created).
//
// Rows of one entry are appended to all lists of their group together, once
// every text of it has been read. An entry is skipped when both its class
// identifier and its name are already listed (each found by the list's own
// exact-match search, ignoring case, not necessarily in the same row).
//
// Every key opened is closed once, on every path. An error inside a routine
// (a text that fills its buffer without a NUL, an enumeration that fails
// otherwise than at its end) ends that routine only; what it appended stays.
// Nothing is reported. UI thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/registry/registry_reader.h"

namespace tolvanix {

using platform::RegistryReader;
using platform::forms::ListBox;

// Where the inventory reads: by default the registry store joined with
// GStreamer's registry (platform::MakeFilterRegistryReader). A test puts its
// own in place; an empty function brings the default back.
using FilterRegistryOpener = std::function<std::unique_ptr<RegistryReader>()>;
void SetFilterRegistryOpener(FilterRegistryOpener opener);
std::unique_ptr<RegistryReader> OpenFilterRegistry();

// The whole inventory: the categories, then for each category row in turn
// (the count taken first) that row selected and its filters walked, then the
// media objects.
void BuildFilterInventory(RegistryReader& reg, ListBox& classNames, ListBox& classIds, ListBox& names,
                          ListBox& ids, ListBox& files);
// Empties both lists, then lists the filter categories.
void EnumFilterCategories(RegistryReader& reg, ListBox& names, ListBox& ids);
// Walks the three places of the category selected in classIds, in order.
void EnumCategoryFilters(RegistryReader& reg, ListBox& classIds, ListBox& names, ListBox& ids,
                         ListBox& files);
// The category's instance keys under the classes root.
void EnumCategoryInstances(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                           ListBox& files);
// The category's cache keys under the current user.
void EnumDevenumCache(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                      ListBox& files);
// The category's device-interface keys under the local machine.
void EnumDeviceClassFilters(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                            ListBox& files);
// Appends the filter that the open key describes.
void AddRegisteredFilter(RegistryReader& reg, platform::HKey key, ListBox& names, ListBox& ids,
                         ListBox& files);
// The registered media objects.
void EnumMediaObjects(RegistryReader& reg, ListBox& names, ListBox& ids, ListBox& files);
// The text with "{" in front and "}" behind, where it has none.
QString AddGuidBraces(const QString& text);

}  // namespace tolvanix
