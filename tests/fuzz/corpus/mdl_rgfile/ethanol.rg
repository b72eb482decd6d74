$MDL  REV 1 14Dec26 12:01
$MOL
$HDR

          12142612012D

$END HDR
$CTAB
  3  2  0  0  0  0  0  0  0  0999 V2000
   -0.9093   -0.2625    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.2625    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.9093   -0.2625    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0  0  0  0
  2  3  1  0  0  0  0
M  STY  1   1 DAT
M  SLB  1   1   1
M  SAL   1  1   1
M  SDT   1 TalvoChemdrawDocumentStyle
M  SED   1 Default
M  END
$END CTAB
$END MOL
