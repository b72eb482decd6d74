#!/bin/sh
# Makes the engine-stream test inputs: a blank TIFF, ethanol as molfile and
# as CML (once bent, once with its atoms on a line), two molecules in one
# CML document, and a molfile that does not parse.
set -e
cd "$(dirname "$0")"

convert -size 16x12 xc:white -depth 8 -compress none blank.tif

cat > ethanol.mol <<'MOL'
ethanol
  fixture

  3  2  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.5981    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  2  3  1  0  0  0  0
M  END
MOL

printf 'not a molfile\n' > broken.mol

cat > ethanol.cml <<'CML'
<?xml version="1.0"?>
<cml><molecule id="m1">
<atomArray>
<atom id="a1" elementType="C" x2="0.0" y2="0.0"/>
<atom id="a2" elementType="C" x2="1.299" y2="0.75"/>
<atom id="a3" elementType="O" x2="2.598" y2="0.0"/>
</atomArray>
<bondArray>
<bond atomRefs2="a1 a2" order="1"/>
<bond atomRefs2="a2 a3" order="1"/>
</bondArray>
</molecule></cml>
CML

cat > ethanol-line.cml <<'CML'
<?xml version="1.0"?>
<cml><molecule id="m1">
<atomArray>
<atom id="a1" elementType="C" x2="0.0" y2="0.0"/>
<atom id="a2" elementType="C" x2="1.5" y2="0.0"/>
<atom id="a3" elementType="O" x2="3.0" y2="0.0"/>
</atomArray>
<bondArray>
<bond atomRefs2="a1 a2" order="1"/>
<bond atomRefs2="a2 a3" order="1"/>
</bondArray>
</molecule></cml>
CML

cat > two-molecules.cml <<'CML'
<?xml version="1.0"?>
<cml>
<molecule id="m1">
<atomArray>
<atom id="a1" elementType="C" x2="0.0" y2="0.0"/>
<atom id="a2" elementType="O" x2="1.5" y2="0.0"/>
</atomArray>
<bondArray><bond atomRefs2="a1 a2" order="1"/></bondArray>
</molecule>
<molecule id="m2">
<atomArray>
<atom id="a1" elementType="N" x2="5.0" y2="2.0"/>
</atomArray>
</molecule>
</cml>
CML
