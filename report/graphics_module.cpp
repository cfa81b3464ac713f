// Registrations of the graphics module.
#include "report/graphics_module.h"

#include "core/error.h"
#include "report/font.h"
#include "report/graphics.h"
#include "report/html_tags.h"
#include "report/picture.h"
#include "report/script_binding.h"
#include "script/class_variable.h"
#include "script/classes_module.h"
#include "script/script.h"

namespace report {
namespace {

using namespace binding;

// Objects a script creates are the script's: freed at its end unless it frees them.
template <class T>
Helper Constructor() {
  // Each call builds a fresh, default-constructed T, such as a black pen of width 1 in pmCopy mode
  // or a white solid brush. The object, class and name arguments go unused, and sq::Created hands
  // the new object to the script through the helper.
  return [](core::TObject*, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
    return sq::Created(h, new T());
  };
}

// A nil argument and an object that is not a graphic raise the same "Object reference is nil"
// error. This means Draw and StretchDraw are never called with a missing graphic.
TqdrGraphic& GraphicArg(TsqMethodHelper& h, int i) {
  auto* g = dynamic_cast<TqdrGraphic*>(sq::ObjectOf(h.ParamValue(i)));
  if (!g) throw core::Error("Object reference is nil");
  return *g;
}

// Reads parameter i as a 32-bit integer; every coordinate and colour argument in the canvas
// bindings goes through it.
int Int(TsqMethodHelper& h, int i) {
  return h.ParamValue(i).ToInt32();
}

// Copies between pictures, graphics and the other drawing objects; a
// picture takes a graphic as a bitmap.
void AssignPersistent(core::TObject* target, core::TObject* source) {
  if (!target) throw core::Error("Object reference is nil");
  if (auto* picture = dynamic_cast<TqdrPicture*>(target)) {
    if (auto* g = dynamic_cast<TqdrGraphic*>(source)) {
      // The graphic is copied into a temporary bitmap, so the picture always stores bitmap bytes
      // under the "TBitmap" class name, whatever kind of graphic the source is.
      TqdrBitmap bitmap;
      bitmap.Assign(g);
      picture->SetGraphic("TBitmap", bitmap.SaveToBytes());
      return;
    }
    if (!source) {
      picture->Clear();
      return;
    }
  }
  // A graphic target takes a picture's stored bytes through its own virtual LoadFromBytes. Bytes
  // it cannot read raise there.
  if (auto* graphic = dynamic_cast<TqdrGraphic*>(target)) {
    if (auto* picture = dynamic_cast<TqdrPicture*>(source)) {
      graphic->LoadFromBytes(picture->Data());
      return;
    }
  }
  auto* to = dynamic_cast<TqdrPersistent*>(target);
  auto* from = dynamic_cast<TqdrPersistent*>(source);
  // Otherwise both sides must be persistent objects of the same class, except that any two
  // graphics may be mixed (a metafile into a bitmap, for example). Assigning a pen to a brush
  // raises "Cannot assign a <source class> to a <target class>".
  if (!to || !from || (to->ClassType() != from->ClassType() &&
                       !(dynamic_cast<TqdrGraphic*>(to) && dynamic_cast<TqdrGraphic*>(from))))
    throw core::Error("Cannot assign a " + std::string(source ? source->ClassName() : "nil") +
                      " to a " + std::string(target->ClassName()));
  // From here the target's virtual Assign does the copy, so each class decides which fields it
  // takes.
  to->Assign(from);
}

// When AddClass returns null, that class gets no constructor, while the next class is still tried.
void AddFontPenBrush(sq::TsqScript& s) {
  if (auto* f = s.AddClass(TqdrFont::StaticClass(), "TPersistent"))
    f->AddConstructor("constructor Create", Constructor<TqdrFont>());
  if (auto* p = s.AddClass(TqdrPen::StaticClass(), "TPersistent"))
    p->AddConstructor("constructor Create", Constructor<TqdrPen>());
  if (auto* b = s.AddClass(TqdrBrush::StaticClass(), "TPersistent"))
    b->AddConstructor("constructor Create", Constructor<TqdrBrush>());
}

void AddCanvas(sq::TsqScript& s) {
  auto* c = s.AddClass(TqdrCanvas::StaticClass(), "TPersistent");
  // Returning here also skips TMetafileCanvas, which names TCanvas as its parent.
  if (!c) return;
  c->AddConstructor("constructor Create", Constructor<TqdrCanvas>());
  c->AddMethod("procedure Draw(X, Y: Integer; Graphic: TGraphic)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 // Parameters are positional in the order of the signature string. GraphicArg
                 // raises before anything is drawn when the third argument is not a graphic.
                 o.Draw(Int(h, 0), Int(h, 1), GraphicArg(h, 2));
                 return core::Variant();
               }));
  c->AddMethod("procedure Ellipse(X1, Y1, X2, Y2: Integer)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.Ellipse(Int(h, 0), Int(h, 1), Int(h, 2), Int(h, 3));
                 return core::Variant();
               }));
  c->AddMethod("procedure LineTo(X, Y: Integer)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.LineTo(Int(h, 0), Int(h, 1));
                 return core::Variant();
               }));
  c->AddMethod("procedure MoveTo(X, Y: Integer)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.MoveTo(Int(h, 0), Int(h, 1));
                 return core::Variant();
               }));
  c->AddMethod("procedure Rectangle(X1, Y1, X2, Y2: Integer)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.Rectangle(Int(h, 0), Int(h, 1), Int(h, 2), Int(h, 3));
                 return core::Variant();
               }));
  c->AddMethod("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.RoundRect(Int(h, 0), Int(h, 1), Int(h, 2), Int(h, 3), Int(h, 4), Int(h, 5));
                 return core::Variant();
               }));
  c->AddMethod("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.StretchDraw(Int(h, 0), Int(h, 1), Int(h, 2), Int(h, 3), GraphicArg(h, 4));
                 return core::Variant();
               }));
  c->AddMethod("function TextHeight(const Text: String): Integer",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 return core::Variant(int32_t{o.TextHeight(h.ParamValue(0).ToString())});
               }));
  c->AddMethod("procedure TextOut(X, Y: Integer; const Text: String)",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 o.TextOut(Int(h, 0), Int(h, 1), h.ParamValue(2).ToString());
                 return core::Variant();
               }));
  c->AddMethod("function TextWidth(const Text: String): Integer",
               Member<TqdrCanvas>([](TqdrCanvas& o, TsqMethodHelper& h) {
                 return core::Variant(int32_t{o.TextWidth(h.ParamValue(0).ToString())});
               }));
  // One handler serves both reading and writing, told apart by the name "PIXELS.SET". On a write
  // the third parameter is the colour: Pixels[3, 4] := c calls SetPixel(3, 4, c). A read returns
  // Pixel, which is -1 for a canvas without an image.
  c->AddIndexProperty("Pixels", "Integer, Integer", "TColor",
                      [](core::TObject* obj, const core::ClassInfo*, const std::string& name,
                         TsqMethodHelper& h) -> core::Variant {
                        TqdrCanvas& o = Self<TqdrCanvas>(obj);
                        if (name == "PIXELS.SET") {
                          o.SetPixel(Int(h, 0), Int(h, 1), Int(h, 2));
                          return core::Variant();
                        }
                        return core::Variant(int32_t{o.Pixel(Int(h, 0), Int(h, 1))});
                      },
                      false);
  if (auto* m = s.AddClass(TqdrMetafileCanvas::StaticClass(), "TCanvas"))
    m->AddConstructor(
        "constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)",
        [](core::TObject*, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
          // The first argument is taken only when it is a metafile; the new canvas records onto
          // that metafile.
          auto* metafile = dynamic_cast<TqdrMetafile*>(sq::ObjectOf(h.ParamValue(0)));
          return sq::Created(h, new TqdrMetafileCanvas(metafile));
        });
}

void AddGraphics(sq::TsqScript& s) {
  auto* g = s.AddClass(TqdrGraphic::StaticClass(), "TPersistent");
  if (g) {
    g->AddConstructor("constructor Create", Constructor<TqdrGraphic>());
    g->AddMethod("procedure LoadFromFile(const FileName: String)",
                 Member<TqdrGraphic>([](TqdrGraphic& o, TsqMethodHelper& h) {
                   // The whole file is read first, within ReadPictureFile's size limit, and only
                   // then parsed by the graphic's own LoadFromBytes. A read failure therefore
                   // leaves the graphic unchanged.
                   o.LoadFromBytes(ReadPictureFile(h.ParamValue(0).ToString()));
                   return core::Variant();
                 }));
    g->AddMethod("procedure SaveToFile(const FileName: String)",
                 Member<TqdrGraphic>([](TqdrGraphic& o, TsqMethodHelper& h) {
                   // The byte format follows the graphic's class. Because WritePictureFile writes
                   // a temporary file and renames it into place, a write that fails leaves any
                   // existing file untouched.
                   WritePictureFile(h.ParamValue(0).ToString(), o.SaveToBytes());
                   return core::Variant();
                 }));
    g->AddProperty("Width", "Integer",
                   Getter<TqdrGraphic>([](TqdrGraphic& o) { return core::Variant(int32_t{o.Width()}); }),
                   Setter<TqdrGraphic>([](TqdrGraphic& o, const core::Variant& v) {
                     // SetWidth is virtual, so a metafile applies its own override. For the other
                     // graphics the image exists only once both the width and the height are above
                     // 0.
                     o.SetWidth(v.ToInt32());
                   }));
    g->AddProperty("Height", "Integer",
                   Getter<TqdrGraphic>([](TqdrGraphic& o) { return core::Variant(int32_t{o.Height()}); }),
                   Setter<TqdrGraphic>([](TqdrGraphic& o, const core::Variant& v) {
                     o.SetHeight(v.ToInt32());
                   }));
  }
  // TMetafile and TBitmap are registered with TGraphic named as their parent, after TGraphic
  // itself.
  if (auto* m = s.AddClass(TqdrMetafile::StaticClass(), "TGraphic"))
    m->AddConstructor("constructor Create", Constructor<TqdrMetafile>());
  if (auto* b = s.AddClass(TqdrBitmap::StaticClass(), "TGraphic"))
    b->AddConstructor("constructor Create", Constructor<TqdrBitmap>());

  // Without the picture class, none of the picture members below are added.
  auto* p = s.AddClass(TqdrPicture::StaticClass(), "TPersistent");
  if (!p) return;
  p->AddMethod("procedure LoadFromFile(const FileName: String)",
               Member<TqdrPicture>([](TqdrPicture& o, TsqMethodHelper& h) {
                 const std::string name = h.ParamValue(0).ToString();
                 const std::string bytes = ReadPictureFile(name);
                 // A format the picture class detects keeps its original bytes. Anything else is
                 // decoded by a bitmap, which raises if it is not an image, and is stored as BMP
                 // bytes, so SaveToFile later writes BMP.
                 if (TqdrPicture::DetectGraphicClass(bytes).empty()) {
                   // Other formats Qt reads are kept as a bitmap.
                   TqdrBitmap bitmap;
                   bitmap.LoadFromBytes(bytes);
                   o.SetGraphic("TBitmap", bitmap.SaveToBytes());
                 } else {
                   o.LoadFromBytes(bytes);
                 }
                 return core::Variant();
               }));
  p->AddMethod("procedure SaveToFile(const FileName: String)",
               Member<TqdrPicture>([](TqdrPicture& o, TsqMethodHelper& h) {
                 // The picture's stored data is written unchanged; nothing is re-encoded here.
                 WritePictureFile(h.ParamValue(0).ToString(), o.Data());
                 return core::Variant();
               }));
  // Width and Height have getters only, so they are read-only. Each read decodes the picture to an
  // image first.
  p->AddProperty("Width", "Integer", Getter<TqdrPicture>([](TqdrPicture& o) {
                   return core::Variant(int32_t{o.ToImage().width()});
                 }));
  p->AddProperty("Height", "Integer", Getter<TqdrPicture>([](TqdrPicture& o) {
                   return core::Variant(int32_t{o.ToImage().height()});
                 }));
}

}  // namespace

TqdrGraphicsModule::TqdrGraphicsModule(sq::TsqScript& s) : TsqRTTIModule(s) {
  s.AddEnumSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
  s.AddEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
  // The names follow the member order of the C++ TPenStyle enumeration, and TPenMode's list below
  // follows TPenMode's. Reordering one side without the other makes the two disagree.
  s.AddEnum("TPenStyle",
            "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
  s.AddEnum("TPenMode",
            "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
            "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, "
            "pmNotXor");
  s.AddEnum("TBrushStyle",
            "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, "
            "bsDiagCross");
  // Every named colour becomes a TColor constant holding its 0x00BBGGRR value.
  for (const TqdrNamedColor& c : NamedColors())
    s.AddConst(c.name, "TColor", core::Variant(int32_t{c.color}));

  // Assign of the platform's persistent class, for the drawing objects,
  // pictures and the other report sub-objects (fonts, frames, lines).
  if (sq::TsqClassVariable* persistent = s.FindClass("TPersistent"))
    if (!persistent->FindMember("Assign"))
      persistent->AddMethod("procedure Assign(Source: TPersistent)",
                            [](core::TObject* o, const core::ClassInfo*, const std::string&,
                               TsqMethodHelper& h) {
                              // Assign is added only when TPersistent is registered and has no
                              // Assign yet, so an existing Assign is kept. The object the method
                              // is called on becomes the target and the script's argument becomes
                              // the source, nil included.
                              AssignPersistent(o, sq::ObjectOf(h.ParamValue(0)));
                              return core::Variant();
                            });
  // Enumerations, colours and Assign are registered before the classes.
  AddFontPenBrush(s);
  AddCanvas(s);
  AddGraphics(s);
}

}  // namespace report
