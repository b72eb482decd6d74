$MDL  REV 1 14Dec26 12:02
$MOL
$HDR

          12142612022D

$END HDR
$CTAB
  2  1  0  0  0  0  0  0  0  0999 V2000
   -0.4547   -0.2625    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.4547    0.2625    0.0000 O   1  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
A    1
C1
M  ISO  1   2  17
M  STY  1   1 SUP
M  SLB  1   1   1
M  SAL   1  1   2
M  SBL   1  1   1
M  SMT   1 OH
M  STY  1   2 DAT
M  SLB  1   2   2
M  SAL   2  1   1
M  SDT   2 TalvoChemdrawDocumentStyle
M  SED   2 Default
M  END
$END CTAB
$END MOL
