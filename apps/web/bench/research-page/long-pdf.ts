// The benchmarks' long PDF: 300 text pages of 400 × 600 points, each naming
// itself "Page [n]" so that a drawn page is known by its text layer.
import { PDFDocument, StandardFonts } from 'pdf-lib';

export const LONG_PDF_PAGES = 300;

export async function longPdf(pages = LONG_PDF_PAGES): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.TimesRoman);
  for (let n = 1; n <= pages; n++) {
    const page = pdf.addPage([400, 600]);
    page.drawText(`Page [${n}]`, { x: 40, y: 560, size: 14, font });
    for (let line = 0; line < 30; line++) page.drawText(`Ligne ${line + 1} de la page ${n} : la nuit tombait sur le port.`, { x: 40, y: 530 - line * 16, size: 11, font });
  }
  return pdf.save();
}
