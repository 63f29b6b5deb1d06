// Seeds of the directory target: sets of host names a DOS view has trouble with, each with a
// few operations after the empty record (see the target for the form).
#include <utility>

#include "fuzz/seeds/seeds.h"

namespace seeds {

void DirectorySeeds(Corpus& corpus) {
    // Longer than the 255 bytes that common file systems allow for one name; the 255-character
    // name in the same set sits right at that limit.
    const std::string longName(300, 'n');
    // Records are parted by "/", and "//" makes the empty one:
    // "one.txt/two.txt//xthree.txt/Xone.txt" is two names, then two operations. Some literals are
    // split after a hex escape, as in "\xc3\x9c" "bersicht", because the escape would otherwise
    // swallow the "b" as another hex digit. The values are std::string since one set is joined
    // from longName at run time.
    const std::pair<std::string, std::string> sets[] = {
        {"plain-names", "ART.ANS/README/PICS.GIF/+SUB//rART.ANS/r  art .ans /wART/eREADME/rREADME"},
        {"case-twins", "art.ans/ART.ANS/Art.Ans/aRT.aNS//rart.ans/w0/e1/cArt.ANS/rART.ANS"},
        {"hidden-twins", ".secret.zen/SECRET.ZEN/..secret.zen/.SECRET.ZEN//rSECRET.ZEN/e0/e0/rSECRET.ZEN"},
        {"spaces", " lead.txt/trail .txt/a b.c d/   /two  spaces.txt/ART     .ANS//r a b.c d/cART     .ANS/w2"},
        {"utf-8", "\xc3\x9c" "bersicht.txt/caf\xc3\xa9.zen/\xe2\x96\x88\xe2\x96\x88.ans/\xf0\x9f\x8e\xa8.gif/"
                  "\xff\xfe\x80.bin//r\xc3\x9c" "BERSICHT.TXT/c\xc3\xa9t\xc3\xa9.txt/w3"},
        {"control-characters", "tab\there.txt/new\nline/esc\x1b[1m.ans/bell\x07/\x01\x02\x03//c\x1b.txt/e0"},
        {"300-character-names", longName + "/" + longName + ".ans/" + std::string(255, 'x') + "//c" + longName +
                                    "/e1/x" + std::string(254, 'y')},
        {"trailing-dots", "name./name../.../a.b.c./archive.tar.gz/ext.toolong//rNAME/cname./rNAME./w4"},
        {"alias-families", "long name 1.zen/long name 2.zen/LONGNA~1.ZEN/longna~2.zen/long name 3.zen//"
                           "rLONGNA~1.ZEN/eLONGNA~2.ZEN/x long name 0.zen/XLONGNA~1.ZEN/w0"},
        {"dos-specials", "a+b.txt/a,b;c=d/[x].txt/a:b\\c/con/NUL.TXT/aux.zen/*.*/?.txt//r*.*/cCON/c?/dNUL.TXT"},
        {"directories", "+pics.gif/+PICS.GIF/+long directory name/+.hidden//w0/cPICS.GIF/dPICS.GIF/e1"},
        {"created-names", "//cZENTO.TMP/cansiapp.zen/clong name.app/c\xc3\x84" "bc d.app/ca.b.c/rZENTO.TMP/e0"},
        {"outside-changes", "one.txt/two.txt//xthree.txt/Xone.txt/rONE.TXT/xONE.TXT/rONE.TXT/xone.txt"},
    };
    // The set's name becomes the seed's file name, so it must be unique in this list and fit for a
    // file name.
    for (const auto& [name, bytes] : sets) corpus.Add(name, bytes);
}

}  // namespace seeds
