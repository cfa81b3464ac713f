/* The cairo side of the PDF export benchmark: draws the survey page that
 * pdf_export_bench --page wrote (its texts, filled shapes and lines, each text
 * in the font file fontconfig gives for the family the program drew it with,
 * through cairo's FreeType font face) on N pages of cairo's PDF surface, and
 * reports pages/s and peak RSS. bench/pdf_export_bench.sh runs it; alone:
 *
 *   build/bin/cairo_survey PAGE.txt N OUT.pdf
 *
 * Page file, one item a line, points from the paper's top left corner:
 *   size W H
 *   font INDEX FAMILY
 *   text INDEX SIZE BOLD X Y UTF-8 TEXT     (X, Y: start of the baseline)
 *   fill R G B N X1 Y1 ... XN YN            (a filled polygon, colour 0-255)
 *   line R G B WIDTH X1 Y1 X2 Y2
 * Exit status: 0 done, 1 failed, 2 usage. */
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

enum { kMaxFonts = 16, kMaxPoints = 64 };

struct Text {
  int font, bold;
  double size, x, y;
  char *utf8;
};

struct Shape {
  int line, points; /* line: a stroked segment, else a filled polygon */
  double r, g, b, width;
  double xy[2 * kMaxPoints];
};

struct Page {
  double width, height;
  int fonts;
  char *family[kMaxFonts];
  struct Text *texts;
  int textCount, textCap;
  struct Shape *shapes;
  int shapeCount, shapeCap;
};

static void *Grow(void *items, int *cap, size_t size) {
  *cap = *cap ? *cap * 2 : 64;
  void *more = realloc(items, (size_t)*cap * size);
  if (!more) {
    fputs("cairo_survey: out of memory\n", stderr);
    exit(1);
  }
  return more;
}

/* Reads the page file; 0 when it is not one. */
static int ReadPage(const char *name, struct Page *page) {
  FILE *in = fopen(name, "r");
  if (!in) return 0;
  char line[8192];
  int ok = 1;
  while (ok && fgets(line, sizeof line, in)) {
    line[strcspn(line, "\n")] = 0;
    int used = 0, index = 0;
    if (sscanf(line, "size %lf %lf", &page->width, &page->height) == 2) continue;
    if (sscanf(line, "font %d %n", &index, &used) == 1 && used > 0) {
      ok = index >= 0 && index < kMaxFonts;
      if (ok) page->family[index] = strdup(line + used);
      if (ok && index >= page->fonts) page->fonts = index + 1;
      continue;
    }
    struct Text t;
    if (sscanf(line, "text %d %lf %d %lf %lf %n", &t.font, &t.size, &t.bold, &t.x, &t.y, &used) ==
            5 &&
        used > 0) {
      ok = t.font >= 0 && t.font < kMaxFonts;
      t.utf8 = strdup(line + used);
      if (page->textCount == page->textCap)
        page->texts = Grow(page->texts, &page->textCap, sizeof *page->texts);
      page->texts[page->textCount++] = t;
      continue;
    }
    struct Shape s = {0};
    int r, g, b;
    if (sscanf(line, "line %d %d %d %lf %lf %lf %lf %lf", &r, &g, &b, &s.width, &s.xy[0], &s.xy[1],
               &s.xy[2], &s.xy[3]) == 8) {
      s.line = 1;
      s.points = 2;
    } else if (sscanf(line, "fill %d %d %d %d %n", &r, &g, &b, &s.points, &used) == 4 &&
               s.points > 0 && s.points <= kMaxPoints) {
      const char *at = line + used;
      for (int i = 0; i < 2 * s.points && ok; ++i) {
        char *end;
        s.xy[i] = strtod(at, &end);
        ok = end != at;
        at = end;
      }
    } else {
      ok = line[0] == 0;
      continue;
    }
    s.r = r / 255.0;
    s.g = g / 255.0;
    s.b = b / 255.0;
    if (page->shapeCount == page->shapeCap)
      page->shapes = Grow(page->shapes, &page->shapeCap, sizeof *page->shapes);
    page->shapes[page->shapeCount++] = s;
  }
  fclose(in);
  for (int i = 0; i < page->textCount && ok; ++i) ok = page->family[page->texts[i].font] != NULL;
  return ok && page->width > 0 && page->height > 0;
}

/* The font file fontconfig gives for `family`, as a cairo face; null when none. */
static cairo_font_face_t *FaceOf(FT_Library ft, const char *family, int bold) {
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family);
  FcConfigSubstitute(NULL, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern *match = FcFontMatch(NULL, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8 *file = NULL;
  int index = 0;
  FT_Face face = NULL;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_New_Face(ft, (const char *)file, index, &face) != 0) face = NULL;
    else printf("font: %s%s -> %s\n", family, bold ? " (bold)" : "", file);
  }
  if (match) FcPatternDestroy(match);
  if (!face) return NULL;
  cairo_font_face_t *cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  /* The program draws bold text as stroked outlines of the regular face. */
  if (bold) cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_BOLD);
  return cf;
}

static void DrawPage(cairo_t *cr, const struct Page *page, cairo_font_face_t *faces[][2]) {
  for (int i = 0; i < page->shapeCount; ++i) {
    const struct Shape *s = &page->shapes[i];
    cairo_set_source_rgb(cr, s->r, s->g, s->b);
    cairo_move_to(cr, s->xy[0], s->xy[1]);
    for (int k = 1; k < s->points; ++k) cairo_line_to(cr, s->xy[2 * k], s->xy[2 * k + 1]);
    if (s->line) {
      cairo_set_line_width(cr, s->width);
      cairo_stroke(cr);
    } else {
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < page->textCount; ++i) {
    const struct Text *t = &page->texts[i];
    cairo_set_font_face(cr, faces[t->font][t->bold ? 1 : 0]);
    cairo_set_font_size(cr, t->size);
    cairo_move_to(cr, t->x, t->y);
    cairo_show_text(cr, t->utf8);
  }
  cairo_show_page(cr);
}

int main(int argc, char **argv) {
  if (argc != 4 || atoi(argv[2]) < 1) {
    fputs("usage: cairo_survey PAGE.txt N OUT.pdf\n", stderr);
    return 2;
  }
  const int pages = atoi(argv[2]);
  struct Page page = {0};
  if (!ReadPage(argv[1], &page)) {
    fprintf(stderr, "cairo_survey: %s is not a page file\n", argv[1]);
    return 1;
  }
  FT_Library ft;
  if (FT_Init_FreeType(&ft) != 0 || !FcInit()) {
    fputs("cairo_survey: cannot start FreeType or fontconfig\n", stderr);
    return 1;
  }
  cairo_font_face_t *faces[kMaxFonts][2] = {{0}};
  for (int f = 0; f < page.fonts; ++f)
    for (int bold = 0; bold < 2 && page.family[f]; ++bold)
      if (!(faces[f][bold] = FaceOf(ft, page.family[f], bold))) {
        fprintf(stderr, "cairo_survey: no font file for %s\n", page.family[f]);
        return 1;
      }

  struct timespec start, stop;
  clock_gettime(CLOCK_MONOTONIC, &start);
  cairo_surface_t *surface = cairo_pdf_surface_create(argv[3], page.width, page.height);
  cairo_t *cr = cairo_create(surface);
  for (int i = 0; i < pages; ++i) DrawPage(cr, &page, faces);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  clock_gettime(CLOCK_MONOTONIC, &stop);
  if (status != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "cairo_survey: %s\n", cairo_status_to_string(status));
    return 1;
  }
  const double seconds = (double)(stop.tv_sec - start.tv_sec) + (stop.tv_nsec - start.tv_nsec) / 1e9;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("cairo: %d pages of %d texts and %d shapes in %.2f s = %.1f pages/s, peak RSS %ld MB\n",
         pages, page.textCount, page.shapeCount, seconds, pages / seconds, usage.ru_maxrss / 1024);
  return 0;
}
