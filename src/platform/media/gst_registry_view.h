// GStreamer's registry as registered filters, for the registry reader: a
// read-only tree under the classes root in the layout the filter inventory
// walks.
//
//   CLSID\{da4e3da0-d07d-11d0-bd50-00a0c911ce86}\Instance\<class>
//       one key per element-factory class ("Codec/Decoder/Video",
//       "Sink/Audio", ...): "CLSID" and "FriendlyName" both the class
//   CLSID\<class>\Instance\<factory>
//       one key per element factory of that class: "CLSID" its factory
//       name, "FriendlyName" its long name, "FilterData" its rank (binary,
//       4 bytes little endian)
//   CLSID\<factory>\InprocServer32
//       default value: the file of the factory's plugin; missing for
//       elements built into the program, which have none
//
// Classes come in alphabetical order, the factories of a class by name.
// The per-user device cache, the device classes and the media objects have
// no counterpart here. The registry is read once, when the view is made;
// UI thread.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/registry/registry_reader.h"

namespace tolvanix::platform {

// The category key that lists the filter categories.
inline constexpr char kFilterCategoriesKey[] = "CLSID\\{da4e3da0-d07d-11d0-bd50-00a0c911ce86}\\Instance";

// A view of the given registry (nullptr: the process's own, after
// gst_init). Holds no reference to it once made.
std::shared_ptr<RegistrySource> MakeGstRegistryView(GstRegistry* registry = nullptr);

// The reader of registered filters: the registry store first, then
// GStreamer's registry.
std::unique_ptr<RegistryReader> MakeFilterRegistryReader();

}  // namespace tolvanix::platform
