// Projections between linear elements: faces and boxes.
