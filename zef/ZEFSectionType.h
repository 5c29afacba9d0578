// The section types of a ZEF scene file: the byte that begins each section, and the key under which a
// reader keeps the builder that writes and reads sections of that type. Numbers missing from the list
// name no section.
#pragma once

#include <cstdint>

enum ZEF_SECTION_TYPE : uint8_t
{
  ZEF_SECTION_ROOT = 1, // the invisible parent of every section; no bytes in the file
  ZEF_SECTION_DICTIONARY = 3,
  ZEF_SECTION_PROPERTY = 4, // the link records; no type byte in the file
  ZEF_SECTION_HEADER = 6,   // no type byte in the file
  ZEF_SECTION_OBJECT = 9,
  ZEF_SECTION_ELEMENT = 10,
  ZEF_SECTION_MESH = 11,
  ZEF_SECTION_MESH_LAYER = 12,
  ZEF_SECTION_LOCATOR = 13,
  ZEF_SECTION_CAMERA = 14,
  ZEF_SECTION_LIGHT = 15,
  ZEF_SECTION_DEFORMER = 16,
  ZEF_SECTION_SUBDEFORMER = 17,
  ZEF_SECTION_SKIN = 18,
  ZEF_SECTION_SKINCLUSTER = 19,
  ZEF_SECTION_SKINPOSE = 20,
  ZEF_SECTION_ANIMATION = 21,
  ZEF_SECTION_ANIMATION_STACK = 23,
  ZEF_SECTION_ANIMATION_LAYER = 24,
  ZEF_SECTION_ANIMATION_CURVE = 25,
  ZEF_SECTION_ANIMATION_NODE = 26,
  ZEF_SECTION_ANIMATION_EVENT = 29,
  ZEF_SECTION_LOGIC = 30,
  ZEF_SECTION_LOGIC_CONTROLLER = 31,
  ZEF_SECTION_LOGIC_ANIMATION = 32,
  ZEF_SECTION_LOGIC_STATE = 33,
  ZEF_SECTION_LOGIC_OVERLAY = 34,
  ZEF_SECTION_MATERIAL = 41,
  ZEF_SECTION_TEXTURE = 42,
  ZEF_SECTION_SHADER = 43,
  ZEF_SECTION_DATA = 53,
  ZEF_SECTION_FONT = 54,
};

// Width in bytes of a section's size field; sections without one have no size limit of their own.
enum ZEF_SIZEFIELD : uint8_t
{
  ZEF_SIZEFIELD_NONE = 0,
  ZEF_SIZEFIELD_U8 = 1,
  ZEF_SIZEFIELD_U16 = 2,
  ZEF_SIZEFIELD_U32 = 4,
};
